#include "core/code_generator.h"

#include <gtest/gtest.h>

#include <string>

namespace valtrove::core {
namespace {

TEST(HeadCodeTest, IsByteExact) {
    const std::string expected =
        "<script language=\"JavaScript\" type=\"text/JavaScript\">\r\n"
        "<!--\r\n"
        "function QVL_Menu(targetpage,selected){\r\n"
        "if (selected.options[selected.selectedIndex].value!=\"\"){  "
        "eval(targetpage+\".location='\"+selected.options[selected.selectedIndex].value+\"'\");}}\r\n"
        "//-->\r\n"
        "</script>";
    EXPECT_EQ(BuildHeadCode(), expected);
}

struct StyleCase {
    const char* name;
    MenuStyle style;
    const char* expected;
};

MenuStyle Style(bool colorOn, const char* color, bool backgroundOn, const char* background,
                const char* width, const char* fontWeight) {
    return MenuStyle{colorOn, color, backgroundOn, background, width, fontWeight};
}

TEST(StyleAttributeTest, DecidesWhatToWrite) {
    const StyleCase cases[] = {
        {"defaults", MenuStyle{}, ""},
        {"flags off hide colour texts", Style(false, "red", false, "blue", "0", ""), ""},
        {"blank-padded zero width", Style(false, "", false, "", " 0 ", ""), ""},
        {"tab-padded zero width", Style(false, "", false, "", "\t0\t", ""), ""},
        {"blank font weight", Style(false, "", false, "", "0", " \t "), ""},
        {"background flag with no text", Style(false, "", true, "", "0", ""), " style=\"\""},
        {"colour flag with blank text", Style(true, "  ", false, "", "0", ""), " style=\"\""},
        {"colour only", Style(true, "red", false, "", "0", ""), " style=\"color:red; \""},
        {"background only", Style(false, "", true, "#00FF00", "0", ""),
         " style=\"background:#00FF00; \""},
        {"flags off but width written with colour text",
         Style(false, "red", false, "", "120", ""), " style=\"width: 120; color:red; \""},
        {"empty width is not zero", Style(false, "", false, "", "", ""),
         " style=\"width: ; \""},
        {"width compared as text", Style(false, "", false, "", "00", ""),
         " style=\"width: 00; \""},
        {"font weight placeholder written as is", Style(false, "", false, "", "0", "[none]"),
         " style=\"font-weight:[none];\""},
        {"values written untrimmed",
         Style(true, " red ", true, "\t#FFF", " 100 ", "bold "),
         " style=\"width:  100 ; color: red ; background:\t#FFF; font-weight:bold ;\""},
        {"everything", Style(true, "#000000", true, "#FFFFFF", "150px", "700"),
         " style=\"width: 150px; color:#000000; background:#FFFFFF; font-weight:700;\""},
    };
    for (const StyleCase& c : cases) {
        EXPECT_EQ(BuildStyleAttribute(c.style), c.expected) << c.name;
    }
}

MenuDefinition SampleMenu() {
    MenuDefinition menu;
    menu.MenuName = "Nav";
    menu.Entries = {{"[Select Item]", ""}, {"Home", "index.html"}, {"<b>A&B\"</b>", "x.php?a=1&b=\"2\""}};
    menu.Style = Style(true, "red", false, "", "150", "");
    return menu;
}

const char* const kSampleSelect =
    "<select name=\"Nav\" onChange=\"QVL_Menu('parent',this)\" style=\"width: 150; color:red; \" >\r\n"
    "<option value=\"\" selected>[Select Item]</option>\r\n"
    "<option value=\"index.html\">Home</option>\r\n"
    "<option value=\"x.php?a=1&b=\"2\"\"><b>A&B\"</b></option>\r\n"
    "  </select>";

TEST(SelectElementTest, IsByteExactAndEscapesNothing) {
    EXPECT_EQ(BuildSelectElement(SampleMenu()), kSampleSelect);
    EXPECT_EQ(BuildBodyCode(SampleMenu()), kSampleSelect);
}

TEST(SelectElementTest, EmptyListWritesOneEmptySelectedOption) {
    const MenuDefinition menu{"M", {}, MenuStyle{}};
    EXPECT_EQ(BuildSelectElement(menu),
              "<select name=\"M\" onChange=\"QVL_Menu('parent',this)\" >\r\n"
              "<option value=\"\" selected></option>\r\n"
              "  </select>");
}

TEST(SelectElementTest, OnlyFirstOptionIsSelected) {
    const MenuDefinition menu{"", {{"A", "a"}, {"", "b"}, {"C", ""}}, MenuStyle{}};
    EXPECT_EQ(BuildSelectElement(menu),
              "<select name=\"\" onChange=\"QVL_Menu('parent',this)\" >\r\n"
              "<option value=\"a\" selected>A</option>\r\n"
              "<option value=\"b\"></option>\r\n"
              "<option value=\"\">C</option>\r\n"
              "  </select>");
}

TEST(PreviewPageTest, IsByteExact) {
    const std::string expected =
        std::string("<html><head>\r\n"
                    "<script language=\"JavaScript\" type=\"text/JavaScript\">\r\n"
                    "<!--\r\n"
                    "function QVL_Menu(targetpage,selected){\r\n"
                    "if (selected.options[selected.selectedIndex].value!=\"\"){  "
                    "eval(targetpage+\".location='\"+selected.options[selected.selectedIndex].value+\"'\");\r\n"
                    "}}\r\n"
                    "//-->\r\n"
                    "</script>\r\n"
                    "</head><body>\r\n") +
        kSampleSelect + "\r\n</body></html>";
    EXPECT_EQ(BuildPreviewPage(SampleMenu()), expected);
}

TEST(PreviewPageTest, CarriesEveryByteOfTheEntries) {
    std::string bytes;
    for (int b = 0; b < 256; ++b) {
        bytes += static_cast<char>(b);
    }
    MenuDefinition menu;
    menu.Entries = {{bytes, bytes}};
    const std::string page = BuildPreviewPage(menu);
    const std::string option = "<option value=\"" + bytes + "\" selected>" + bytes + "</option>\r\n";
    EXPECT_NE(page.find(option), std::string::npos);
}

}  // namespace
}  // namespace valtrove::core
