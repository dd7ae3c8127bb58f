// For the report, a block at a time: the count of a byte; and for a run of UTF-8 lines
// (fast/question_marks.h), its '?', its lines and those with a byte from 0x80 up, and
// whether it holds a byte that breaks UTF-8 (a character cut short by its line end among
// them, and the broken bytes the detector lets a UTF-8 line hold), a control that may make
// a line no text, or a lead byte asked for. Written over the vector type V; included by
// each vector level's file inside its namespace, after the runs (and utf8_check.h, where
// the level has it) and marked_lines.h.
//
// Rules restated here, and where each is stated:
//   the controls that leave a line text: TAB, LF,
//   CR, SO and SI                                      core/named_bytes.h (is_text_control)
//
// Levels without UTF-8 blocks have no check of UTF-8 a block at a time, and no glance: the
// glance is a template over the vector type, so that only the levels with blocks compile it.

template <typename W, bool>
struct utf8_checker;  // utf8_check.h, where the level has UTF-8 blocks

// The rows of the low and the high nibbles of the bytes that make the glance unsure.
struct nibble_rows {
    std::uint8_t low[16] = {};
    std::uint8_t high[16] = {};
};

constexpr nibble_rows nibble_rows_for(std::uint8_t lead)
{
    nibble_rows rows;
    for (std::uint8_t b = 0; b < 16; ++b)
        rows.low[b] = static_cast<std::uint8_t>(is_text_control(b) ? 2 : 3);
    rows.high[0] = 1;
    rows.high[1] = 2;
    rows.low[lead & 0x0F] |= 4;
    rows.high[lead >> 4] |= 4;
    return rows;
}

// The bytes other than the checker's that make the glance unsure: where the type looks up,
// each is found by the rows of its two nibbles sharing a bit (1: a control from 0x00, 2:
// from 0x10, 4: the lead), else by comparisons.
template <typename W>
struct unsure_rows {
    typename W::reg low;
    typename W::reg high;
    std::uint8_t lead;

    // The rows of the two leads the report asks for are made at compile time: rows written
    // a byte at a time just before the loads of the tables would stall them.
    explicit unsure_rows(std::uint8_t lead_byte) : low(W::zero()), high(W::zero()), lead(lead_byte)
    {
        if constexpr (W::looks_up) {
            static constexpr nibble_rows without_lead = nibble_rows_for(0);
            static constexpr nibble_rows user_defined = nibble_rows_for(0xEE);
            if (lead == 0 || lead == 0xEE) {
                const nibble_rows& rows = lead == 0 ? without_lead : user_defined;
                low = W::table16(rows.low);
                high = W::table16(rows.high);
            } else {
                const nibble_rows rows = nibble_rows_for(lead);
                low = W::table16(rows.low);
                high = W::table16(rows.high);
            }
        }
    }

    [[gnu::always_inline]] typename W::reg of(typename W::reg v) const
    {
        if constexpr (W::looks_up) {
            return W::and_(W::lookup(low, W::low_nibbles(v)), W::lookup(high, W::high_nibbles(v)));
        } else {
            const auto text_controls = W::or_(W::or_(W::equal(v, tab), W::equal(v, line_feed)),
                                              W::or_(W::equal(v, carriage_return), W::within(v, shift_out, shift_in)));
            return W::or_(W::and_not(text_controls, W::within(v, 0x00, 0x1F)), W::equal(v, lead));
        }
    }
};

// What one block v shows, `before` the block before it.
template <typename W>
[[gnu::always_inline]] inline typename W::reg unsure_bytes(typename W::reg v, typename W::reg before,
                                                           const utf8_checker<W, W::looks_up>& check,
                                                           const unsure_rows<W>& rows)
{
    return W::or_(check.errors(v, before, W::template back<1>(v, before)), rows.of(v));
}

// One block v of a glance, `before` the block before it, at bit `at` of the 64-bit masks
// of line ends and of bytes from 0x80 up.
template <typename W>
[[gnu::always_inline]] inline void glance_at_block(typename W::reg v, typename W::reg before,
                                                   const utf8_checker<W, W::looks_up>& check, const unsure_rows<W>& rows,
                                                   unsigned at, typename W::reg& unsure, std::uint64_t& questions,
                                                   std::uint64_t& lfs, std::uint64_t& marked)
{
    unsure = W::or_(unsure, unsure_bytes<W>(v, before, check, rows));
    questions |= static_cast<std::uint64_t>(W::bits(W::equal(v, '?'))) << at;
    lfs |= static_cast<std::uint64_t>(W::bits(W::equal(v, line_feed))) << at;
    marked |= static_cast<std::uint64_t>(W::bits(v)) << at;
}

// The glance at the 64 bytes at p: its '?' and lines go into found, but those of the
// first `seen` bytes, counted already, and of those from `valid` on, which are padding.
template <typename W>
[[gnu::always_inline]] inline void glance_at_64(const std::uint8_t* p, unsigned seen, unsigned valid,
                                                const utf8_checker<W, W::looks_up>& check, const unsure_rows<W>& rows,
                                                typename W::reg& before, typename W::reg& unsure,
                                                utf8_run_bytes& found, std::uint64_t& carry)
{
    std::uint64_t questions = 0;
    std::uint64_t lfs = 0;
    std::uint64_t marked = 0;
    for (unsigned k = 0; k < 64 / W::bytes; ++k) {
        const typename W::reg v = W::load(p + k * W::bytes);
        glance_at_block<W>(v, before, check, rows, k * W::bytes, unsure, questions, lfs, marked);
        before = v;
    }
    const std::uint64_t kept = valid == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << valid) - 1;
    found.questions += static_cast<std::size_t>(std::popcount(questions >> seen));
    count_marked_bits((lfs & kept) >> seen, marked >> seen, found.lines, carry);
}

// The glance at p[0..n), which starts a line and ends in a 0x0A, 64 bytes a step. The last
// bytes, which fill no step, are looked at again with the bytes before them, the block
// before those at hand, for the checker; where they are not, they are read from a copy
// padded with 0x0A, which changes none of the findings but the line ends, left out.
template <typename W>
[[gnu::noinline]] utf8_run_bytes glance_at_utf8_bytes(const std::uint8_t* p, std::size_t n, std::uint8_t lead)
{
    static_assert(64 % W::bytes == 0);
    const utf8_checker<W, W::looks_up> check;
    const unsure_rows<W> rows(lead);
    utf8_run_bytes found;
    typename W::reg unsure = W::zero();
    typename W::reg before = W::zero();  // ASCII before the first line
    std::uint64_t carry = 0;             // 1 while the line so far has a byte from 0x80 up
    std::size_t i = 0;
    for (; n - i >= 64; i += 64)
        glance_at_64<W>(p + i, 0, 64, check, rows, before, unsure, found, carry);
    if (i < n && n >= 64 + W::bytes) {
        before = W::load(p + n - 64 - W::bytes);
        glance_at_64<W>(p + n - 64, static_cast<unsigned>(64 - (n - i)), 64, check, rows, before, unsure, found, carry);
    } else if (i < n) {
        std::uint8_t last[64];
        std::memset(last, line_feed, sizeof last);
        std::memcpy(last, p + i, n - i);
        glance_at_64<W>(last, 0, static_cast<unsigned>(n - i), check, rows, before, unsure, found, carry);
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
