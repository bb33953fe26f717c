#include "platform/font_setup.h"
#include "ui/shell/quorvan_app.h"

int main(int argc, char* argv[])
{
    FontSetup::beginEarly();
    QuorvanApp app(argc, argv);
    return app.run();
}
