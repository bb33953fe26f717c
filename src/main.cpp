#include "app/quorvan_app.h"
#include "core/font_setup.h"

int main(int argc, char* argv[])
{
    FontSetup::beginEarly();
    QuorvanApp app(argc, argv);
    return app.run();
}
