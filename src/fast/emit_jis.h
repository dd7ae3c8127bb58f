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

// Writes the block converted to JIS at o, which is stored there already, again from each
// of its switches between ASCII and kanji on, each after the escape to the set of in_pairs
// there; scratch holds two blocks, aligned to one, the second all zeros.
[[gnu::always_inline]] inline void put_switches(std::uint8_t* o, V::reg converted, V::mask switches, V::mask in_pairs,
                                                std::uint8_t* scratch)
{
    V::store_aligned(scratch, converted);
    std::uint8_t* moved = o;  // where the output of byte 0 would lie after the escapes so far
    for (V::mask rest = switches; rest != 0; rest &= rest - 1) {
        const auto i = static_cast<unsigned>(std::countr_zero(rest));
        V::store(put_escape(moved + i, (in_pairs >> i & 1) != 0), V::load(scratch + i));
        moved += 3;
    }
}

}  // namespace line_runs
