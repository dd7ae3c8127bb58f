// Microbenchmarks of detect_code, of convert_line for every reader and writer, and of the
// whole line loop, in bytes per second, on the corpus that bench/make_corpus builds.
// Run: tavrik_bench [--benchmark_filter=...]; TAVRIK_CORPUS names the corpus directory.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <iterator>
#include <string>
#include <vector>

#include "detect/detect_code.h"
#include "front/convert_line.h"
#include "front/convert_stream.h"
#include "platform/platform_io.h"

namespace {

// Times the converter at three depths: detection alone, conversion of lines held in memory, and a
// run from an opened file to a null output. The first two share lines that corpus_lines loads once
// per file and keeps until the process ends, while the third reopens its file in each iteration
// and takes all of it. Throughput is counted in input bytes, whatever the size of the output. A
// corpus file that can't be read skips its case with an error and leaves the others to run.
std::string corpus_path(const std::string& file)
{
    const char* dir = std::getenv("TAVRIK_CORPUS");
    // Only an unset variable selects build-corpus, which is relative to the working directory; one
    // set to nothing gives "/sjis.txt".
    return std::string(dir ? dir : "build-corpus") + "/" + file;
}

// The first lines of a corpus file, about 4 MB of them, so that a round stays in cache.
const std::vector<std::string>& corpus_lines(const std::string& file)
{
    // Growing this vector may move its entries, so a returned reference holds only until another
    // file is loaded. Each benchmark loads one file and is done with it before the next starts.
    static std::vector<std::pair<std::string, std::vector<std::string>>> loaded;
    for (const auto& [name, lines] : loaded)
        if (name == file)
            return lines;
    std::ifstream in(corpus_path(file), std::ios::binary);
    std::vector<std::string> lines;
    std::size_t bytes = 0;
    // The limit is tested before getline, so no line is read and then dropped: at 3,999,990 bytes
    // a 50-byte line is still kept, and the count ends at 4,000,041 with its line end.
    for (std::string line; bytes < 4'000'000 && std::getline(in, line); bytes += line.size() + 1)
        lines.push_back(line);
    // A file that failed to open is stored too, as an empty list, which the callers test for.
    loaded.emplace_back(file, std::move(lines));
    return loaded.back().second;
}

// Leaves out line ends, since the functions under test never receive them.
std::size_t total_bytes(const std::vector<std::string>& lines)
{
    std::size_t bytes = 0;
    for (const auto& line : lines)
        bytes += line.size();
    return bytes;
}

void detect(benchmark::State& state, const char* file)
{
    const auto& lines = corpus_lines(file);
    if (lines.empty()) {
        state.SkipWithError("corpus missing: run bench/make_corpus");
        return;
    }
    for (auto _ : state)
        for (const auto& line : lines)
            benchmark::DoNotOptimize(tavrik::detect_code(line));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total_bytes(lines)));
}

void convert(benchmark::State& state, const char* file, tavrik::text_code output)
{
    const auto& lines = corpus_lines(file);
    if (lines.empty()) {
        state.SkipWithError("corpus missing: run bench/make_corpus");
        return;
    }
    std::string result;
    for (auto _ : state) {
        for (const auto& line : lines) {
            // clear() leaves the buffer allocated, so later lines can reuse it.
            result.clear();
            // The last argument stands in only for an undecided detection, so such a line is read
            // as Shift JIS even when it comes from euc.txt.
            tavrik::convert_line_into(result, line, output, tavrik::code_sjis);
            benchmark::DoNotOptimize(result.data());
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total_bytes(lines)));
}

// The line loop of the program over a whole corpus file, from the page cache to /dev/null.
void stream(benchmark::State& state, const char* file, tavrik::text_code output)
{
    const std::string path = corpus_path(file);
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    const int null_output = ::open("/dev/null", O_WRONLY);
    if (error || null_output < 0) {
        state.SkipWithError("corpus missing: run bench/make_corpus");
        return;
    }
    for (auto _ : state) {
        // Reading uses up the descriptor, so every iteration needs a fresh one; opening and
        // closing are part of the measured time.
        const int input = tavrik::platform::open_input(path);
        tavrik::output_writer out(null_output);
        tavrik::line_reader lines(input, out);
        tavrik::convert_stream(lines, out, output, tavrik::code_sjis);
        // Writes out what is still buffered, so that its cost falls inside the iteration.
        out.flush();
        tavrik::platform::close_input(input);
    }
    ::close(null_output);
    // This is the full file size, line ends included, unlike the count in convert.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

using tavrik::code_euc;
using tavrik::code_jis;
using tavrik::code_sjis;
using tavrik::code_utf8;

// The second argument is only a label, giving the name detect/sjis for the filter; the string
// after it picks the data.
BENCHMARK_CAPTURE(detect, sjis, "sjis.txt");
BENCHMARK_CAPTURE(detect, euc, "euc.txt");
BENCHMARK_CAPTURE(detect, jis, "jis.txt");
BENCHMARK_CAPTURE(detect, ascii, "ascii.txt");

// Each reader (by its input file) with each writer.
BENCHMARK_CAPTURE(convert, jis_to_jis, "jis.txt", code_jis);
BENCHMARK_CAPTURE(convert, jis_to_sjis, "jis.txt", code_sjis);
BENCHMARK_CAPTURE(convert, jis_to_euc, "jis.txt", code_euc);
BENCHMARK_CAPTURE(convert, sjis_to_jis, "sjis.txt", code_jis);
// Equal codes on both sides are still real work, because half-width katakana are widened and IBM
// extension characters recoded.
BENCHMARK_CAPTURE(convert, sjis_to_sjis, "sjis.txt", code_sjis);
BENCHMARK_CAPTURE(convert, sjis_to_euc, "sjis.txt", code_euc);
BENCHMARK_CAPTURE(convert, euc_to_jis, "euc.txt", code_jis);
BENCHMARK_CAPTURE(convert, euc_to_sjis, "euc.txt", code_sjis);
BENCHMARK_CAPTURE(convert, euc_to_euc, "euc.txt", code_euc);
BENCHMARK_CAPTURE(convert, jis_to_utf8, "jis.txt", code_utf8);
BENCHMARK_CAPTURE(convert, sjis_to_utf8, "sjis.txt", code_utf8);
BENCHMARK_CAPTURE(convert, euc_to_utf8, "euc.txt", code_utf8);
BENCHMARK_CAPTURE(convert, sjis_kana_to_euc, "sjis_kana.txt", code_euc);
BENCHMARK_CAPTURE(convert, mixed_to_sjis, "mixed.txt", code_sjis);
// ASCII lines come back unchanged, so this shows the cost of a line with nothing to convert.
BENCHMARK_CAPTURE(convert, ascii_to_sjis, "ascii.txt", code_sjis);

// The directions of bench/compare.
BENCHMARK_CAPTURE(stream, sjis_to_euc, "sjis.txt", code_euc)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(stream, euc_to_sjis, "euc.txt", code_sjis)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(stream, jis_to_sjis, "jis.txt", code_sjis)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(stream, sjis_to_jis, "sjis.txt", code_jis)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(stream, sjis_kana_to_euc, "sjis_kana.txt", code_euc)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(stream, mixed_to_sjis, "mixed.txt", code_sjis)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(stream, ascii_to_sjis, "ascii.txt", code_sjis)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(stream, sjis_to_utf8, "sjis.txt", code_utf8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(stream, euc_to_utf8, "euc.txt", code_utf8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(stream, jis_to_utf8, "jis.txt", code_utf8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(stream, mixed_to_utf8, "mixed.txt", code_utf8)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
