// The scanner's rule table names its byte classes in flex's notation; the
// rest of sjpp asks byte_class.h. Every byte is run through the scanner in
// ordinary text to see which class the rules give it, and the header must
// agree. Bytes are fed as internal text, past the code conversion, so the
// scanner sees each value as it is. Byte 0 is left out: it ends the text
// before the scanner could see it.
#include <gtest/gtest.h>

#include <string>

#include "byte_class.h"
#include "driver/run.h"
#include "scanner/scanner.h"
#include "source/include_stack.h"
#include "source/output_text.h"
#include "support.h"
#include "symbols/macro_table.h"

namespace {

class ByteClasses : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_run_state();
        dir.write("m.c", "\n");
    }
    void TearDown() override { reset_run_state(); }

    // What the scanner writes for `text`, read in ordinary text at the
    // start of a line, with Q defined as 1.
    std::string scan(const std::string &text)
    {
        reset_run_state();
        define_macro("Q", "1");
        EXPECT_EQ(push_include_file(dir.file("m.c").c_str()), push_result::pushed);
        std::string marker(output_text.view());
        push_include_text(text.c_str());
        scanner_restart();
        scan_input();
        std::string out(output_text.view());
        reset_run_state();
        EXPECT_EQ(out.compare(0, marker.size(), marker), 0);
        // The file's own line feed comes after the text.
        EXPECT_EQ(out.back(), '\n');
        return out.substr(marker.size(), out.size() - marker.size() - 1);
    }

    scratch_tree dir;
};

TEST_F(ByteClasses, ScannerRulesAgreeWithTheHeader)
{
    for (int value = 1; value < 256; ++value) {
        const char b = static_cast<char>(value);
        const std::string byte(1, b);
        SCOPED_TRACE("byte " + std::to_string(value));

        // IDENT_PART: Q<b>Q is one unknown name, else Q is replaced.
        bool part = scan("Q" + byte + "Q\n") == "Q" + byte + "Q\n";
        EXPECT_EQ(part, is_ident_part(b));

        // IDENT_START: <b>Q is one unknown name, else Q is replaced. A quote
        // or a '#' at the start of a line begins another rule altogether.
        if (b != '"' && b != '\'' && b != '#') {
            bool start = scan(byte + "Q\n") == byte + "Q\n";
            EXPECT_EQ(start, is_ident_start(b));
        }

        // BLANK: """<b> then a line feed opens a verbatim block, in which Q
        // is kept; otherwise the quotes are literals and Q is replaced.
        if (b != '\n') {
            const std::string block = "\"\"\"" + byte + "\nQ\n\"\"\"\n";
            bool blank = scan(block) == block;
            EXPECT_EQ(blank, is_blank(b));
        }
    }
}

// The classes that the scanner does not name, checked against the code
// page's ranges as a table of edges.
TEST_F(ByteClasses, CodePageEdges)
{
    struct edge {
        int value;
        bool lead, trail, katakana;
    };
    const edge edges[] = {
        {0x3F, false, false, false}, {0x40, false, true, false}, {0x7E, false, true, false},
        {0x7F, false, false, false}, {0x80, false, true, false}, {0x81, true, true, false},
        {0x9F, true, true, false},   {0xA0, false, true, false}, {0xA1, false, true, true},
        {0xDF, false, true, true},   {0xE0, true, true, false},  {0xFC, true, true, false},
        {0xFD, false, false, false}, {0xFF, false, false, false}, {'\\', false, true, false},
        {'"', false, false, false},
    };
    for (const edge &e : edges) {
        SCOPED_TRACE("byte " + std::to_string(e.value));
        const auto b = static_cast<unsigned char>(e.value);
        EXPECT_EQ(is_cp932_lead(b), e.lead);
        EXPECT_EQ(is_cp932_trail(b), e.trail);
        EXPECT_EQ(is_halfwidth_katakana(b), e.katakana);
        // A pair is a lead byte then a trail byte; a lead byte alone at the
        // end of the text is one character.
        const char as_lead[] = {static_cast<char>(b), '\\'};
        const char as_trail[] = {'\x81', static_cast<char>(b)};
        EXPECT_EQ(cp932_char_length(as_lead, 0, 2), e.lead ? 2u : 1u);
        EXPECT_EQ(cp932_char_length(as_trail, 0, 2), e.trail ? 2u : 1u);
        EXPECT_EQ(cp932_char_length(as_lead, 0, 1), 1u);
    }
}

}  // namespace
