#include "core/font_setup.h"
#include "app/quorvan_app.h"

int main(int argc, char* argv[])
{
    FontSetup::beginEarly();
    QuorvanApp app(argc, argv);
    return app.run();
}
