// tavrik: converts each line of a Japanese text file to JIS, Shift JIS, EUC-JP or UTF-8.
#include <string>

#include "front/convert_files.h"
#include "front/line_io.h"
#include "front/options.h"
#include "platform/platform_io.h"

namespace {

// Writes one message to a stream; the usage, version and unknown-option paths end with
// status 0 whatever becomes of it.
int show(int stream, const std::string& message)
{
    tavrik::output_writer(stream).write(message);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    using tavrik::options;
    const options opt = tavrik::parse_options(argc, argv);
    const char* program = argc > 0 ? argv[0] : "";
    if (opt.what == options::action::usage)
        return show(tavrik::platform::standard_output, tavrik::usage_text(program));
    if (opt.what == options::action::help)
        return show(tavrik::platform::standard_output, tavrik::help_text(program));
    if (opt.what == options::action::version)
        return show(tavrik::platform::standard_output, tavrik::version_text());
    if (opt.what == options::action::unknown_option)
        return show(tavrik::platform::standard_error, tavrik::unknown_option_message(opt.unknown_letter));
    // A code that --from does not know is a usage error: nothing is read.
    constexpr int unknown_code_status = 3;
    if (opt.what == options::action::unknown_code) {
        show(tavrik::platform::standard_error, tavrik::unknown_code_message(opt.unknown_code));
        return unknown_code_status;
    }
    return tavrik::convert_files(opt);
}
