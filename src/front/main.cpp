// tavrik: converts each line of a Japanese text file to JIS, Shift JIS or EUC-JP.
#include <new>
#include <string>

#include "front/convert_stream.h"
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
    if (opt.what == options::action::usage)
        return show(tavrik::platform::standard_output, tavrik::usage_text(argc > 0 ? argv[0] : ""));
    if (opt.what == options::action::version)
        return show(tavrik::platform::standard_output, tavrik::version_text());
    if (opt.what == options::action::unknown_option)
        return show(tavrik::platform::standard_error, tavrik::unknown_option_message(opt.unknown_letter));

    const int input = tavrik::platform::open_input(opt.file_name);
    if (input == tavrik::platform::no_file)
        return 1;  // not reported: the status tells a script

    tavrik::output_writer out(tavrik::platform::standard_output);
    tavrik::line_reader lines(input, out);
    // Memory running out ends the run with the lines before written and a message.
    const char* trouble = nullptr;
    try {
        tavrik::convert_stream(lines, out, opt.output_code, opt.input_assumption);
    } catch (const tavrik::line_too_long& too_long) {
        trouble = too_long.what();
    } catch (const std::bad_alloc&) {
        trouble = "out of memory";
    }
    out.flush();
    tavrik::platform::close_input(input);
    if (trouble != nullptr) {
        show(tavrik::platform::standard_error, tavrik::file_message(opt.file_name, trouble));
        return 1;
    }
    return lines.failed() || out.failed() ? 1 : 0;
}
