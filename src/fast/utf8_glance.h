// For the report, a block at a time: the count of a byte; and for a run of UTF-8 lines
// (fast/question_marks.h), its '?', and whether it holds a byte that breaks UTF-8 (a
// character cut short by its line end among them, and the broken bytes the detector lets a
// UTF-8 line hold), a control that may make a line no text, or a lead byte asked for.
// Written over the vector type V; included by each vector level's file inside its
// namespace, after the runs (and utf8_check.h, where the level has it).
//
// Rules restated here, and where each is stated:
//   the controls that leave a line text: TAB, LF,
//   CR, SO and SI                                      core/named_bytes.h (is_text_control)
//
// Levels without UTF-8 blocks have no check of UTF-8 a block at a time, and no glance: the
// glance is a template over the vector type, so that only the levels with blocks compile it.

template <typename W, bool>
struct utf8_checker;  // utf8_check.h, where the level has UTF-8 blocks

// What one block v shows, `before` the block before it.
template <typename W>
[[gnu::always_inline]] inline typename W::reg unsure_bytes(typename W::reg v, typename W::reg before,
                                                           const utf8_checker<W, W::looks_up>& check, std::uint8_t lead)
{
    const auto text_controls = W::or_(W::or_(W::equal(v, tab), W::equal(v, line_feed)),
                                      W::or_(W::equal(v, carriage_return), W::within(v, shift_out, shift_in)));
    const auto controls = W::and_not(text_controls, W::within(v, 0x00, 0x1F));
    return W::or_(W::or_(check.errors(v, before, W::template back<1>(v, before)), controls), W::equal(v, lead));
}

// The glance at p[0..n), which starts a line and ends in a 0x0A: the last bytes, which fill
// no block, are read from a copy padded with 0x0A, which changes none of the findings.
template <typename W>
[[gnu::noinline]] utf8_run_bytes glance_at_utf8_bytes(const std::uint8_t* p, std::size_t n, std::uint8_t lead)
{
    const utf8_checker<W, W::looks_up> check;
    utf8_run_bytes found;
    typename W::reg unsure = W::zero();
    typename W::reg before = W::zero();  // ASCII before the first line
    std::size_t i = 0;
    for (; n - i >= W::bytes; i += W::bytes) {
        const typename W::reg v = W::load(p + i);
        unsure = W::or_(unsure, unsure_bytes<W>(v, before, check, lead));
        found.questions += static_cast<std::size_t>(std::popcount(W::bits(W::equal(v, '?'))));
        before = v;
    }
    if (i < n) {
        std::uint8_t last[W::bytes];
        std::memset(last, line_feed, sizeof last);
        std::memcpy(last, p + i, n - i);
        const typename W::reg v = W::load(last);
        unsure = W::or_(unsure, unsure_bytes<W>(v, before, check, lead));
        found.questions += static_cast<std::size_t>(std::popcount(W::bits(W::equal(v, '?'))));
    }
    found.unsure = W::bits(W::equal(unsure, W::zero())) != W::all;  // the checker's flags are any bits
    return found;
}

// The glance of the level: null where it has no UTF-8 blocks.
template <bool has_blocks>
constexpr utf8_run_bytes (*glance_of_level())(const std::uint8_t*, std::size_t, std::uint8_t)
{
    if constexpr (has_blocks)
        return glance_at_utf8_bytes<V>;
    else
        return nullptr;
}

// The bytes b of p[0..n): the '?' of a run's output, the line ends of plain ASCII lines.
[[gnu::noinline]] inline std::size_t count_byte(const std::uint8_t* p, std::size_t n, std::uint8_t b)
{
    std::size_t count = 0;
    std::size_t i = 0;
    for (; n - i >= 2 * V::bytes; i += 2 * V::bytes) {
        const auto first = static_cast<std::size_t>(std::popcount(V::bits(V::equal(V::load(p + i), b))));
        count += first + static_cast<std::size_t>(std::popcount(V::bits(V::equal(V::load(p + i + V::bytes), b))));
    }
    for (; i < n; ++i)
        count += p[i] == b ? 1 : 0;
    return count;
}
