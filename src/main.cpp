#include "platform/font_setup.h"
#include "ui/shell/command_line.h"
#include "ui/shell/quorvan_app.h"

#include <cstdio>

int main(int argc, char* argv[])
{
    // Answered before the application exists: printing the version must not need a display.
    if (const CommandLine options = CommandLine::parse(CommandLine::fromArgv(argc, argv)); options.exitCode) {
        std::fputs(options.output.toLocal8Bit().constData(), options.toStandardError ? stderr : stdout);
        return *options.exitCode;
    }
    FontSetup::beginEarly();
    QuorvanApp app(argc, argv);
    return app.run();
}
