// Where the converted lines go. Standard output keeps the command line's silent failures;
// the paths that name an output file say in one line what went wrong, and with which file.
#include "front/convert_files.h"

#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "front/convert_stream.h"
#include "front/line_io.h"
#include "front/line_report.h"
#include "platform/platform_io.h"
#include "write/replacement.h"

namespace tavrik {

namespace {

// "tavrik: " and the words, as one line on standard error.
void report(std::string_view words)
{
    std::string text = "tavrik: ";
    text.append(words).append(line_end);
    output_writer(platform::standard_error).write(text);
}

// Reports "NAME: WHAT", followed by the system's reason when there is one; false, for the
// caller to return.
bool fail(std::string_view name, std::string_view what, int error = 0)
{
    std::string words(name);
    words.append(": ").append(what);
    if (error != 0)
        words.append(": ").append(platform::error_text(error));
    report(words);
    return false;
}

// The files of one run. What is still open at its end is closed; a new file that has not
// taken its place, and a second name that has not become the backup, are removed.
struct run_files {
    int input = platform::no_file;
    int output = platform::no_file;
    std::string new_name;
    std::string link_name;

    run_files() = default;
    run_files(const run_files&) = delete;
    run_files& operator=(const run_files&) = delete;
    ~run_files()
    {
        if (input != platform::no_file)
            platform::close_input(input);
        if (output != platform::no_file)
            platform::close_output(output);
        if (!new_name.empty())
            platform::remove_file(new_name);
        if (!link_name.empty())
            platform::remove_file(link_name);
    }
};

struct copy_result {
    bool read_whole;  // neither a read error nor a file cut short
    bool written;
    int write_error;
    const char* trouble;  // memory ran out: for a line too long, or for something else
};

// Where the report of a run goes (--report, --check): the rows of --report=FILE, when
// given, and whether every file converted was clean.
struct run_report {
    output_writer* rows = nullptr;
    bool clean = true;
};

// Writes the summary of one file's report; with --in-place, each line names the file.
void say_summary(const line_report& counted, const options& opt, const std::string& name)
{
    std::string text = counted.summary();
    if (opt.in_place) {
        const std::string prefix = "tavrik: ";
        for (std::size_t at = 0; at < text.size(); at = text.find(line_end, at) + line_end.size())
            text.insert(at + prefix.size(), name + ": ");
    }
    output_writer(platform::standard_error).write(text);
}

// Memory running out ends the conversion with the lines before it written. With a report,
// the summary follows, whatever became of the output.
copy_result convert_file(int input, int output, const options& opt, run_report* report, const std::string& name,
                         bool to_disk = false)
{
    output_writer out(output);
    if (to_disk)
        out.write_back_early();
    if (opt.check)
        out.discard();
    line_reader lines(input, out);
    if (opt.byte_order_mark && opt.output_code == code_utf8)
        out.write(byte_order_mark);
    std::optional<line_report> counted;
    if (report != nullptr)
        counted.emplace(opt.output_code, opt.input_assumption, opt.replace, report->rows);
    const char* trouble = nullptr;
    try {
        convert_stream(lines, out, opt.output_code, stream_reading{opt.input_assumption, opt.forced_code, opt.by_context},
                       counted ? &*counted : nullptr);
    } catch (const line_too_long& too_long) {
        trouble = too_long.what();
    } catch (const std::bad_alloc&) {
        trouble = "out of memory";
    }
    out.flush();
    if (counted) {
        counted->count_dropped(lines);
        say_summary(*counted, opt, name);
        report->clean = report->clean && counted->clean();
    }
    return {!lines.failed(), !out.failed(), out.error(), trouble};
}

bool to_standard_output(const options& opt, run_report* report)
{
    run_files files;
    files.input = platform::open_input(opt.file_name());
    if (files.input == platform::no_file)
        return false;  // not reported: the status tells a script
    // Output added to the input file would be read again as input, without end. A file
    // that > names has been emptied by the shell already, and is converted as it stands.
    const platform::file_status in = platform::status_of(files.input);
    const platform::file_status out = platform::status_of(platform::standard_output);
    if (platform::same_file(in, out) && out.regular && in.size > 0 && !opt.check)
        return fail(opt.file_name(), "the input file is standard output");
    const copy_result done = convert_file(files.input, platform::standard_output, opt, report, opt.file_name());
    if (done.trouble != nullptr)
        return fail(opt.file_name(), done.trouble);
    return done.read_whole && done.written;  // neither is reported, as always
}

bool to_named_output(const options& opt, run_report* report)
{
    run_files files;
    files.input = platform::open_input(opt.file_name());
    if (files.input == platform::no_file)
        return false;  // not reported, as without --output
    const std::string& name = opt.output_name;
    files.output = platform::open_output(name);
    if (files.output == platform::no_file)
        return fail(name, "cannot be opened", platform::last_error());
    // Compared before the file is emptied, which would lose the input.
    if (platform::same_file(platform::status_of(files.input), platform::status_of(files.output)))
        return fail(name, "is the input file");
    if (!platform::empty_if_regular(files.output))
        return fail(name, "cannot be emptied", platform::last_error());
    const copy_result done = convert_file(files.input, files.output, opt, report, opt.file_name());
    if (done.trouble != nullptr)
        return fail(opt.file_name(), done.trouble);
    if (!done.written)
        return fail(name, "cannot be written", done.write_error);
    if (!platform::close_output(std::exchange(files.output, platform::no_file)))
        return fail(name, "cannot be written", platform::last_error());
    return done.read_whole;  // not reported, as without --output
}

// Keeps the old file as path followed by the suffix. It gets a second name first, which
// then replaces any earlier backup in one step, so that the file keeps its own name
// throughout.
bool keep_backup(const std::string& name, const std::string& path, const std::string& suffix, run_files& files)
{
    const std::string backup = path + suffix;
    if (!platform::link_beside(path, files.link_name) || !platform::replace_file(files.link_name, backup))
        return fail(name, "the old file cannot be kept as " + backup, platform::last_error());
    // A backup that was already a name of this file leaves the second name standing.
    platform::remove_file(files.link_name);
    files.link_name.clear();
    return true;
}

// Converts the file into a new one beside it, which is on the disk before it takes the
// old one's name: the file is at every moment either the old one or the new one, whole.
bool convert_in_place(const std::string& name, const options& opt, run_report* report)
{
    constexpr std::string_view not_regular = "is not a regular file, which alone can be converted in place";
    if (name == "/dev/stdin")
        return fail(name, not_regular);
    const std::string path = platform::resolve_links(name);  // a link stays, its file is replaced
    run_files files;
    files.input = platform::open_to_replace(path);
    if (files.input == platform::no_file)
        return fail(name, "cannot be opened", platform::last_error());
    if (!platform::status_of(files.input).regular)
        return fail(name, not_regular);
    files.output = platform::create_file_beside(path, files.new_name);
    if (files.output == platform::no_file)
        return fail(name, "a new file cannot be created in its directory", platform::last_error());
    if (!platform::copy_permissions(files.input, files.output))
        return fail(name, "the new file cannot be given its permissions", platform::last_error());
    const copy_result done = convert_file(files.input, files.output, opt, report, name, true);
    if (done.trouble != nullptr)
        return fail(name, done.trouble);
    if (!done.read_whole)
        return fail(name, "cannot be read to its end");
    if (!done.written)
        return fail(name, "the new file cannot be written", done.write_error);
    if (!platform::flush_to_disk(files.output) ||
        !platform::close_output(std::exchange(files.output, platform::no_file)))
        return fail(name, "the new file cannot be written", platform::last_error());
    // Windows renames no file that is open.
    platform::close_input(std::exchange(files.input, platform::no_file));
    if (!opt.backup_suffix.empty() && !keep_backup(name, path, opt.backup_suffix, files))
        return false;
    if (!platform::replace_file(files.new_name, path))
        return fail(name, "the new file cannot be put in its place", platform::last_error());
    files.new_name.clear();
    return true;
}

// Every file named, in turn; one that fails is left as it was, and the others go on.
bool all_in_place(const options& opt, run_report* report)
{
    if (opt.file_names.empty())
        return false;  // no file named: not reported, as without --in-place
    bool all = true;
    for (const std::string& name : opt.file_names)
        all = convert_in_place(name, opt, report) && all;
    return all;
}

}  // namespace

// The options that cannot be given together, as the message names them; empty when none.
std::string_view clashing_options(const options& opt)
{
    if (opt.in_place && opt.named_output)
        return "--in-place and --output";
    if (opt.check && opt.in_place)
        return "--check and --in-place";
    if (opt.check && opt.named_output)
        return "--check and --output";
    if (!opt.report_name.empty() && opt.in_place)
        return "--report=FILE and --in-place";
    return {};
}

// The conversion, to wherever the options say.
bool convert_to_output(const options& opt, run_report* report)
{
    return opt.in_place ? all_in_place(opt, report) : opt.named_output ? to_named_output(opt, report)
                                                                         : to_standard_output(opt, report);
}

// The conversion with the rows of --report=FILE, which is opened first: one that cannot be
// opened, or is the input, ends the run before anything is converted.
bool convert_with_rows(const options& opt, run_report& report)
{
    const std::string& name = opt.report_name;
    run_files files;
    files.output = platform::open_output(name);
    if (files.output == platform::no_file)
        return fail(name, "cannot be opened", platform::last_error());
    // Compared before the file is emptied: the rows must not take the place of the input
    // or mix with the output.
    const platform::file_status rows_file = platform::status_of(files.output);
    files.input = platform::open_input(opt.file_name());
    if (files.input != platform::no_file && platform::same_file(platform::status_of(files.input), rows_file))
        return fail(name, "is the input file");
    if (!opt.named_output && !opt.in_place && !opt.check &&
        platform::same_file(platform::status_of(platform::standard_output), rows_file))
        return fail(name, "is standard output");
    if (opt.named_output) {
        const int output = platform::open_output(opt.output_name);
        const bool same = output != platform::no_file && platform::same_file(platform::status_of(output), rows_file);
        if (output != platform::no_file)
            platform::close_output(output);
        if (same)
            return fail(name, "is the output file");
    }
    if (!platform::empty_if_regular(files.output))
        return fail(name, "cannot be emptied", platform::last_error());
    bool done;
    {
        output_writer rows(files.output);
        report.rows = &rows;
        done = convert_to_output(opt, &report);
        rows.flush();
        if (rows.failed())
            return fail(name, "cannot be written", rows.error());
    }
    if (!platform::close_output(std::exchange(files.output, platform::no_file)))
        return fail(name, "cannot be written", platform::last_error());
    return done;
}

int convert_files(const options& opt)
{
    if (const std::string_view clash = clashing_options(opt); !clash.empty()) {
        report(std::string(clash) + " cannot be given together");
        return 1;
    }
    if (opt.in_place || opt.named_output)
        platform::fail_oversize_writes();
    replace_broken_bytes = opt.replace;
    run_report counted;
    const bool reported = opt.report || opt.check;
    const bool done = !opt.report_name.empty() ? convert_with_rows(opt, counted)
                                                : convert_to_output(opt, reported ? &counted : nullptr);
    if (!done)
        return 1;
    return opt.check && !counted.clean ? check_found_faults : 0;
}

}  // namespace tavrik
