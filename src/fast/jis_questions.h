// For the report of a run of UTF-8 lines into JIS: the '?' its output holds in ASCII, not
// as a byte of a pair, 64 bytes a step. Written over the vector type V; included by each
// vector level's file inside its namespace, after the runs.
//
// Rules restated here, and where each is stated:
//   ESC ( B goes back to ASCII, any other escape
//   leaves it                                          core/named_bytes.h (ascii_in)

// The masks of the 64 bytes at p, which has two bytes more after them: the '?', the ESC
// of each ESC ( B, and every other ESC.
[[gnu::always_inline]] inline void question_masks_of_64(const std::uint8_t* p, std::uint64_t& questions,
                                                        std::uint64_t& ascii_ins, std::uint64_t& other_escapes)
{
    questions = 0;
    ascii_ins = 0;
    std::uint64_t escapes = 0;
    for (unsigned k = 0; k < 64 / V::bytes; ++k) {
        const std::uint8_t* const at = p + k * V::bytes;
        const V::reg esc = V::equal(V::load(at), 0x1B);
        const V::reg to_ascii = V::and_(esc, V::and_(V::equal(V::load(at + 1), ascii_in[1]),
                                                      V::equal(V::load(at + 2), ascii_in[2])));
        questions |= static_cast<std::uint64_t>(V::bits(V::equal(V::load(at), '?'))) << (k * V::bytes);
        ascii_ins |= static_cast<std::uint64_t>(V::bits(to_ascii)) << (k * V::bytes);
        escapes |= static_cast<std::uint64_t>(V::bits(esc)) << (k * V::bytes);
    }
    other_escapes = escapes & ~ascii_ins;
}

// The '?' in ASCII among 64 bytes; carry 1 while the output is out of ASCII. An addition
// carries from each other escape through the bytes that are no ESC ( B, clearing them, so
// a '?' keeps its bit where the last escape before it went back to ASCII.
inline std::size_t ascii_questions_of_64(std::uint64_t questions, std::uint64_t ascii_ins,
                                         std::uint64_t other_escapes, std::uint64_t& carry)
{
    const std::uint64_t out_of_ascii = ~ascii_ins + other_escapes;
    const std::uint64_t sum = out_of_ascii + carry;
    carry = (out_of_ascii < other_escapes ? 1 : 0) | (sum < out_of_ascii ? 1 : 0);
    return static_cast<std::size_t>(std::popcount(questions & sum));
}

// The '?' of the JIS output p[0..n) in ASCII, where it starts. The last bytes, for which
// the step would read past the end, are read from a copy padded with zeros, which are
// neither '?' nor ESC.
[[gnu::noinline]] inline std::size_t count_jis_ascii_questions(const std::uint8_t* p, std::size_t n)
{
    static_assert(64 % V::bytes == 0);
    constexpr std::size_t ahead = 2;  // the bytes after an ESC that tell ESC ( B
    std::size_t count = 0;
    std::uint64_t carry = 0;
    std::uint64_t questions;
    std::uint64_t ascii_ins;
    std::uint64_t other_escapes;
    std::size_t i = 0;
    for (; n - i >= 64 + ahead; i += 64) {
        question_masks_of_64(p + i, questions, ascii_ins, other_escapes);
        count += ascii_questions_of_64(questions, ascii_ins, other_escapes, carry);
    }
    std::uint8_t last[2 * 64 + ahead] = {};
    std::memcpy(last, p + i, n - i);
    for (std::size_t at = 0; at < n - i; at += 64) {
        question_masks_of_64(last + at, questions, ascii_ins, other_escapes);
        count += ascii_questions_of_64(questions, ascii_ins, other_escapes, carry);
    }
    return count;
}
