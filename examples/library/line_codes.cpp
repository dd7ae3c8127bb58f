// line_codes: prints, for each line of a file, the encoding tavrik detects in it, a tab,
// and the line converted to EUC-JP.
#include <fstream>
#include <iostream>
#include <string>

#include <tavrik/tavrik.h>

namespace {

const char* code_name(tavrik::text_code code)
{
    switch (code) {
    case tavrik::code_undecided: return "undecided";
    case tavrik::code_ascii: return "ascii";
    case tavrik::code_not_text: return "not_text";
    case tavrik::code_jis: return "jis";
    case tavrik::code_sjis: return "sjis";
    case tavrik::code_euc: return "euc";
    case tavrik::code_utf8: return "utf8";
    }
    return "?";
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: line_codes file\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in)
        return 1;
    std::string line;
    while (std::getline(in, line)) {
        std::erase(line, '\r');  // CR LF reads like LF, as in the tavrik program
        std::cout << code_name(tavrik::detect_code(line)) << '\t'
                  << tavrik::convert_line(line, tavrik::code_euc, tavrik::code_sjis) << '\n';
    }
    return 0;
}
