#include "app/quorvan_app.h"

int main(int argc, char* argv[])
{
    QuorvanApp app(argc, argv);
    return app.run();
}
