// Block kernels: a vector of bytes a step where every character keeps its length (printable
// ASCII, and kanji pairs of Shift JIS, EUC-JP or a JIS kanji run, written as Shift JIS or
// EUC-JP). Each byte is converted on its own, so no step waits for the one before it to
// know where it starts. Written once over a vector type V (vec128, vec256); included by
// each instruction set's file inside its own namespace.
//
// Rules restated here, and where each is stated:
//   Shift JIS leads, trails, half-width katakana  read/sjis.h
//   EUC-JP pairs, its single shifts               read/euc.h
//   a JIS kanji run takes its bytes in pairs      read/jis.h
//   the pair arithmetic, both ways                core/sjis_pair.h
//   the rows normalisation leaves alone           normalize/normalize.h (last_unchanged_row)

// Where each byte of `firsts` takes the next byte as its partner, in a block that starts at
// a character: the partners, bits 1..bytes. Within a run of such bytes they pair off from
// the run's start, so the partners are every second byte of the run and the byte after a run
// of odd length; the sum carries each run that starts on an odd bit to its end.
// Bits is wide enough for one bit more than the block has bytes.
template <typename Bits>
constexpr Bits partners(Bits firsts)
{
    constexpr Bits even = static_cast<Bits>(0x5555555555555555u);
    const Bits follows = firsts << 1;
    const Bits odd_starts = firsts & ~even & ~follows;
    const Bits even_started = odd_starts + firsts;
    return (even ^ even_started << 1) & follows;
}

// The seconds of a block whose bytes of `first_range` take the next byte as their partner;
// carry is 1 when byte 0 is the second byte of a pair.
template <typename Bits>
constexpr Bits pair_seconds(Bits first_range, Bits carry)
{
    return partners(first_range & ~carry) | carry;
}

// Where the characters of a block lie: the second bytes of its pairs (also at bit `bytes`,
// the byte after the block) and a stop at the first byte of each character the kernels do
// not convert. The first bytes are the bytes of `pairs` that are no seconds, so only the
// seconds go from bits to bytes.
template <typename V>
struct block_marks {
    typename V::seconds seconds;
    typename V::mask stops;
    typename V::reg pairs;  // 0xFF in each byte of a pair, and perhaps in bytes after a stop
};

// Pairs of the rows up to 0x7E, the last that every output code carries, which keep their
// length whatever the output and which normalisation must leave alone.
inline constexpr std::uint32_t last_block_row = 0x7E;
static_assert(last_block_row <= last_unchanged_row);
inline constexpr std::uint8_t last_block_lead = static_cast<std::uint8_t>(jis_to_sjis_pair(last_block_row << 8 | 0x21) >> 8);
static_assert(last_block_lead == 0xEF);

// The leads of the blocks, 0x81..0x9F and 0xE0..last_block_lead, with bit 5 turned over:
// one range, 0xA1..0xCF, whose lead bytes come out in the order of their rows.
inline constexpr std::uint8_t lead_flip = 0x20;
inline constexpr std::uint8_t first_flipped_lead = 0x81 ^ lead_flip;
inline constexpr std::uint8_t last_flipped_lead = last_block_lead ^ lead_flip;
static_assert((0x9F ^ lead_flip) + 1 == (0xE0 ^ lead_flip) && first_flipped_lead < last_flipped_lead);

// Which TABs blocks take as they are: none, every one (the detector steps over them, and
// Shift JIS, EUC-JP and UTF-8 write them as they are), or those before another byte than a
// line end (JIS writes them as they are too, but closes a line that ends in one with
// ESC ( B, which a run does not write).
enum class tabs { none, all, inside_line };

// The single bytes that blocks take as they are: printable ASCII, and TAB as `taken` says;
// next holds the bytes one further on.
template <typename V, tabs taken>
[[gnu::always_inline]] inline typename V::reg plain_bytes(typename V::reg v, [[maybe_unused]] typename V::reg next)
{
    const auto printable = V::within(v, 0x20, 0x7E);
    if constexpr (taken == tabs::all)
        return V::or_(printable, V::equal(v, 0x09));
    else if constexpr (taken == tabs::inside_line)
        return V::or_(printable, V::and_not(V::or_(V::equal(next, 0x0A), V::equal(next, 0x0D)), V::equal(v, 0x09)));
    else
        return printable;
}

// Shift JIS: pairs of those rows and plain bytes; next holds the bytes one further on.
// Pairs start at the 8-bit bytes: up to the first stop a run of them pairs off from its start
// as a run of lead bytes would, since an 8-bit byte where a lead should be that is none is a
// stop.
template <typename V, tabs tabs_taken = tabs::none>
[[gnu::always_inline]] inline block_marks<V> sjis_marks(typename V::reg v, typename V::reg next, typename V::seconds carry)
{
    using mask = typename V::mask;
    const auto eight_bit = V::eight_bit(v);
    const mask high = V::bits(eight_bit);
    const auto seconds = pair_seconds<typename V::seconds>(high, carry);
    const auto plain = plain_bytes<V, tabs_taken>(v, next);
    const auto trail_next = V::and_not(V::equal(next, 0x7F), V::within(next, 0x40, 0xFC));
    const auto block_lead = V::within(V::exclusive_or(v, V::splat(lead_flip)), first_flipped_lead, last_flipped_lead);
    // A lead of a higher row or without its trail, any other byte that is not ASCII: each
    // byte that is neither a lead taken nor printable ASCII, but for the seconds of pairs
    // from 0x80 up (a second below that is a stop only where it is no printable ASCII).
    const auto taken = V::or_(V::and_(block_lead, trail_next), plain);
    const mask stops = ~V::bits(taken) & ~(high & static_cast<mask>(seconds)) & V::all;
    return {seconds, stops, eight_bit};
}

// EUC-JP: pairs of 0xA1..0xFE, which pair off from the start of a run of such bytes, and
// plain bytes; next holds the bytes one further on.
template <typename V, tabs tabs_taken = tabs::none>
[[gnu::always_inline]] inline block_marks<V> euc_marks(typename V::reg v, typename V::reg next, typename V::seconds carry)
{
    using mask = typename V::mask;
    const auto high_bytes = V::within(v, 0xA1, 0xFE);
    const mask high = V::bits(high_bytes);
    const auto seconds = pair_seconds<typename V::seconds>(high, carry);
    const auto firsts = static_cast<mask>(high & ~seconds);
    const mask plain = V::bits(plain_bytes<V, tabs_taken>(v, next));
    const mask high_next = V::bits(V::within(next, 0xA1, 0xFE));
    const mask stops = (firsts & ~high_next) | (~(high | plain) & V::all);
    return {seconds, stops, high_bytes};
}

// A JIS kanji run: pairs of 0x21..0x7E, which never cross the block end; a stop at the
// pair that holds another byte.
template <typename V>
[[gnu::always_inline]] inline block_marks<V> jis_kanji_marks(typename V::reg v)
{
    using mask = typename V::mask;
    const mask other = ~V::bits(V::within(v, 0x21, 0x7E)) & V::all;
    return {static_cast<typename V::seconds>(0xAAAAAAAAu & V::all), (other | other >> 1) & (0x55555555u & V::all), V::ones()};
}

// Shift JIS pairs to EUC-JP; next holds the bytes one further on. Other bytes unchanged.
template <typename V>
[[gnu::always_inline]] inline typename V::reg sjis_to_euc(typename V::reg v, typename V::reg next, const block_marks<V>& marks)
{
    // Trails 0x9F and up are of the even row of the lead; 0x7F is no trail. Only the bytes
    // of pairs before the first stop count, so each lead has its trail.
    const auto even_row = V::at_least(v, 0x9F);
    // Two rows to a lead, the flipped leads in the order of the rows: twice the flipped lead
    // less 0xA1 takes 0x81 (0xA1) to row 0x21 (EUC-JP 0xA1), 0xE0 (0xC0) to row 0x5F (0xDF).
    // Twice the flipped lead is the lead plus the lead with bit 6 turned over, as bits 5 and
    // 6 of a lead are the same. What each byte of a pair adds to itself:
    const auto to_lead = V::sub(V::add(V::exclusive_or(v, V::splat(0x40)), V::splat(0x5F)), V::at_least(next, 0x9F));
    const auto to_trail = V::sub(V::add(V::splat(0x61), V::eight_bit(v)), V::and_(even_row, V::splat(0x5E)));
    return V::add(v, V::select(V::bytes_of(marks.seconds), to_trail, V::and_(marks.pairs, to_lead)));
}

// EUC-JP pairs to Shift JIS; before holds the bytes one back, at the second bytes of the
// pairs at least. Other bytes unchanged.
template <typename V>
[[gnu::always_inline]] inline typename V::reg euc_to_sjis(typename V::reg v, typename V::reg before, const block_marks<V>& marks)
{
    // Two rows to a lead: rows 0x21..0x5E from 0x81, as (0xA1 + 0x61) / 2 is 0x81, rows
    // 0x5F.. from 0xE0, 0x40 further on. Only the bytes of pairs before the first stop
    // count, all of them 0xA1..0xFE.
    const auto lead = V::add(V::average(v, V::splat(0x60)), V::and_(V::at_least(v, 0xDF), V::splat(0x40)));
    // The trail follows the row's parity: even rows start at 0x9F, 2 below the second byte;
    // odd rows 0x5F below that, one less from 0xE0 on, where they skip 0x7F.
    const auto odd_row = V::equal(V::and_(before, V::splat(1)), V::splat(1));
    const auto odd_step = V::add(V::splat(0x5F), V::at_least(v, 0xE0));
    const auto trail = V::sub(V::sub(v, V::splat(2)), V::and_(odd_row, odd_step));
    return V::select(V::bytes_of(marks.seconds), trail, V::select(marks.pairs, lead, v));
}

// Whether convert_blocks serves a reader in code `from` and a writer in code `to`.
constexpr bool has_pair_blocks(text_code from, text_code to)
{
    return (to == code_sjis || to == code_euc) && (from == code_sjis || from == code_euc || from == code_jis);
}

// Converts from at, a vector a step, the characters that keep their length, while a vector
// and one byte of the line remain, and moves at and out past them; each step writes a
// vector at out. It stops at a character start; true when at a character it does not
// convert. For JIS input the reader is in a kanji run.
template <typename V, text_code from, text_code to>
[[gnu::always_inline]] inline bool convert_blocks(const std::uint8_t*& at_in, std::uint8_t*& at_out, const std::uint8_t* end)
{
    const std::uint8_t* at = at_in;
    std::uint8_t* out = at_out;
    typename V::seconds carry = 0;
    std::uint8_t last = 0;  // the byte before the block
    while (end - at >= static_cast<std::ptrdiff_t>(V::bytes) + 1) {
        auto v = V::load(at);
        const auto next = V::load(at + 1);
        block_marks<V> marks{};
        if constexpr (from == code_sjis) {
            marks = sjis_marks<V>(v, next, carry);
        } else if constexpr (from == code_euc) {
            marks = euc_marks<V>(v, next, carry);
        } else {
            marks = jis_kanji_marks<V>(v);
            v = V::or_(v, V::splat(0x80));  // the EUC-JP bytes of the pairs
        }
        auto converted = v;
        if constexpr (from == code_sjis && to == code_euc)
            converted = sjis_to_euc<V>(v, next, marks);
        else if constexpr (from == code_euc && to == code_sjis)
            converted = euc_to_sjis<V>(v, V::one_back(v, last), marks);
        else if constexpr (from == code_jis && to == code_sjis)  // pairs from byte 0 on
            converted = euc_to_sjis<V>(v, V::first_at_second(v), marks);
        V::store(out, converted);
        if (marks.stops != 0) {
            const auto done = static_cast<std::size_t>(std::countr_zero(marks.stops));
            at_in = at + done;
            at_out = out + done;
            return true;
        }
        carry = marks.seconds >> V::bytes;
        last = at[V::bytes - 1];
        at += V::bytes;
        out += V::bytes;
    }
    // Ended inside a pair: its lead goes on from here.
    at_in = at - carry;
    at_out = out - carry;
    return false;
}

// UTF-8 output from the pairs of a block: a pair's bytes are its pair table entry, which the
// writer's own step built, stored as four bytes and kept as far as the entry's count says;
// the bytes between pairs are printable ASCII or line ends, which go out as they are. The
// pairs a block takes are all of rows that the tables give one to three bytes for, so every
// entry of theirs is a step of two bytes in.

// A pair table entry's count bits when it writes three bytes.
inline constexpr std::uint32_t three_bytes = 3u << length_shift;

// The UTF-8 of count pairs one after the other at src, written at out; returns the end.
[[gnu::always_inline]] inline std::uint8_t* put_utf8_pairs(const std::uint8_t* src, unsigned count,
                                                           const std::uint32_t* table, std::uint8_t* out)
{
    const auto put = [&](const std::uint8_t* pair, std::uint8_t* at) {
        const std::uint32_t entry = table[pair_at(pair)];
        std::memcpy(at, &entry, 4);
        return at + step_length(entry);
    };
    // Two a step: the loop's own steps cost about as much as a pair's.
    for (unsigned twos = count / 2; twos != 0; --twos, src += 4)
        out = put(src + 2, put(src, out));
    if ((count & 1) != 0)
        out = put(src, out);
    return out;
}

// The UTF-8 of the bytes from..to of the block at src, whose pairs' bytes are the bits of
// pair_bytes and whose bytes at the bits of dropped are left out, written at out; returns
// the end. to lies past the last pair's second byte, and bits from there on do not count.
// Pairs and ASCII come in stretches, mostly long: each stretch of ASCII goes out as one copy
// of V::bytes, so src must have 2 * V::bytes + 1 bytes readable from the block's start, and
// each stretch of pairs as one loop.
// put_pairs(src, count, out) writes the pairs, as put_utf8_pairs does.
template <typename V, bool drops, typename PutPairs>
[[gnu::always_inline]] inline std::uint8_t* put_utf8_span(const std::uint8_t* src, unsigned from, unsigned to,
                                                          std::uint64_t pair_bytes, std::uint64_t dropped,
                                                          std::uint8_t* out, PutPairs put_pairs)
{
    const std::uint64_t to_bit = std::uint64_t{1} << to;
    const std::uint64_t others = (drops ? pair_bytes | dropped : pair_bytes) & (to_bit - 1);
    const auto from_p = [](unsigned p) { return ~((std::uint64_t{1} << p) - 1); };
    unsigned p = from;
    for (;;) {
        const auto ascii_end = static_cast<unsigned>(std::countr_zero((others & from_p(p)) | to_bit));
        V::store(out, V::load(src + p));
        out += ascii_end - p;
        p = ascii_end;
        if (p == to)
            return out;
        if (drops && (dropped >> p & 1) != 0) {
            ++p;
            continue;
        }
        const auto pairs_end = static_cast<unsigned>(std::countr_zero((~pair_bytes & from_p(p)) | to_bit));
        out = put_pairs(src + p, (pairs_end - p) / 2, out);
        p = pairs_end;
    }
}
