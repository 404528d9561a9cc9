/*
 * Turns an edit mask into a list of positions and keeps the edit's text fitted to it. SetEditMask
 * parses the mask and then calls TextChanged, which also runs on each change of Text and rewrites
 * it through Fit. Blanks are stored as spaces; only EditText swaps in the blank character.
 */
#include "Mask.h"

#include <cctype>

namespace sba {

TMaskEdit::TMaskEdit(TComponent* AOwner) : TCustomEdit(AOwner) {}

void TMaskEdit::SetEditMask(const std::string& mask) {
    mask_ = mask;
    positions_.clear();
    blank_ = '_';
    std::string body = mask;
    // A trailing field counts only when exactly one character follows the semicolon.
    // "!900:90:00;1;_" gives the blank '_', then loses ";1" too, leaving "!900:90:00".
    if (const size_t last = mask.rfind(';'); last != std::string::npos && last + 2 == mask.size() && last > 0) {
        blank_ = mask[last + 1];
        body = mask.substr(0, last);
        if (const size_t save = body.rfind(';'); save != std::string::npos && save + 2 == body.size())
            body = body.substr(0, save);
    }
    for (size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        // These take up no position, so "!900:90:00" has nine positions.
        if (c == '!' || c == '>' || c == '<') continue;
        TPosition p;
        // A backslash makes the next character a literal, even a '0'; as the last character it is
        // a literal itself.
        if (c == '\\' && i + 1 < body.size()) {
            p.Literal = body[++i];
        } else if (c == '0' || c == '9' || c == 'L' || c == 'l' || c == 'A' || c == 'a' || c == 'C' || c == 'c' ||
                   c == '#') {
            p.Kind = c;
        } else {
            p.Literal = c;
        }
        positions_.push_back(p);
    }
    TextChanged();
}

bool TMaskEdit::IsLiteral(int position) const {
    return position >= 0 && position < MaskLength() && positions_[static_cast<size_t>(position)].Kind == 0;
}

bool TMaskEdit::IsBlank(int position) const {
    if (position < 0 || position >= MaskLength() || IsLiteral(position)) return false;
    const std::string& text = Text;
    return static_cast<size_t>(position) >= text.size() || text[static_cast<size_t>(position)] == ' ';
}

std::string TMaskEdit::EditText() const {
    std::string text = Text;
    for (int i = 0; i < MaskLength() && static_cast<size_t>(i) < text.size(); ++i)
        if (IsBlank(i)) text[static_cast<size_t>(i)] = blank_;
    return text;
}

std::string TMaskEdit::Fit(const std::string& text) const {
    // Characters are matched by index and never shifted: under "00:00" the text "1234" becomes
    // "12:4 ", the '3' giving way to the colon.
    std::string fitted(positions_.size(), ' ');
    for (size_t i = 0; i < positions_.size(); ++i) {
        const TPosition& p = positions_[i];
        if (p.Kind == 0) {
            fitted[i] = p.Literal;
            continue;
        }
        if (i >= text.size()) continue;
        const auto c = static_cast<unsigned char>(text[i]);
        bool fits = false;
        switch (p.Kind) {
        case '0':
        case '9':
            fits = std::isdigit(c) != 0;
            break;
        case '#':
            fits = std::isdigit(c) != 0 || c == '+' || c == '-';
            break;
        case 'L':
        case 'l':
            fits = std::isalpha(c) != 0;
            break;
        case 'A':
        case 'a':
            fits = std::isalnum(c) != 0;
            break;
        default:
            fits = c != static_cast<unsigned char>(blank_);
        }
        if (fits) fitted[i] = text[i];
    }
    return fitted;
}

void TMaskEdit::TextChanged() {
    // A plain assignment would run this method again whenever fitting altered the text, and
    // OnChange would run twice.
    if (HasMask()) Text.SetQuietly(Fit(Text));
    TCustomEdit::TextChanged();
}

}  // namespace sba
