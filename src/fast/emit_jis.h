// What the runs write in JIS: the block as 7-bit bytes, with an escape at each switch
// between ASCII and a kanji run.
//   the JIS writer's escapes around kanji runs        write/jis_steps.h

namespace line_runs {

// Writes the JIS escape to kanji or to ASCII at p; returns its end.
inline std::uint8_t* put_escape(std::uint8_t* p, bool to_kanji)
{
    std::memcpy(p, to_kanji ? kanji_in : ascii_in, 3);
    return p + 3;
}

// The escapes ESC $ B and ESC ( B in the low three bytes of a word, stored as one word: the
// byte after an escape is written again by the bytes that follow it.
inline constexpr std::uint32_t kanji_in_word = 0x1B | std::uint32_t{'$'} << 8 | std::uint32_t{'B'} << 16;
inline constexpr std::uint32_t ascii_in_word = 0x1B | std::uint32_t{'('} << 8 | std::uint32_t{'B'} << 16;

// Writes `escape` at moved + i, for the switch at byte i of the block (V::bytes where there
// is none), and the block's bytes from byte i on after it, from scratch; moved is where
// byte 0 would lie after the escapes so far.
[[gnu::always_inline]] inline void put_switch(std::uint8_t* moved, unsigned i, std::uint32_t escape,
                                              const std::uint8_t* scratch)
{
    std::memcpy(moved + i, &escape, 4);
    V::store(moved + i + 3, V::load(scratch + i));
}

// Most blocks of Japanese text have two switches or fewer, as many as no branch foresees:
// the first two go without one (more cost more steps than the branches they save). A
// missing one writes its escape and the zeros of the scratch's second block past the
// block's output, which is no output until written again.
inline constexpr int switches_without_branch = 2;

// How many of the switches of a block lie below its byte i, i up to V::bytes, by a mask
// that needs no branch for V::bytes; a larger i, taken modulo 64, counts some.
[[gnu::always_inline]] inline int switches_below(V::mask switches, unsigned i)
{
    return V::count(switches & ((std::uint64_t{1} << (i & 63)) - 1));
}

// Writes the block converted to JIS at o, which is stored there already, again from each
// of its switches between ASCII and kanji on, each after its escape: the switches take
// turns, from the set the block starts in (kanji where in_kanji). scratch holds two blocks,
// aligned to one, the second all zeros. Past the block's output, it writes up to
// 2 * V::bytes + 3 * switches_without_branch bytes from o.
[[gnu::always_inline]] inline void put_switches(std::uint8_t* o, V::reg converted, V::mask switches, bool in_kanji,
                                                std::uint8_t* scratch)
{
    V::store_aligned(scratch, converted);
    std::uint8_t* moved = o;
    V::mask rest = switches;
    std::uint32_t escape = in_kanji ? ascii_in_word : kanji_in_word;
    const auto put = [&] {
        put_switch(moved, first_of(rest), escape, scratch);
        escape ^= kanji_in_word ^ ascii_in_word;
        rest &= rest - 1;
        moved += 3;
    };
    for (int k = 0; k < switches_without_branch; ++k)
        put();
    // The rest two at a time, which halves the trip counts a branch has to foresee; a
    // missing second one writes less far past the block's output than a missing one above.
    while (rest != 0) {
        put();
        put();
    }
}

}  // namespace line_runs
