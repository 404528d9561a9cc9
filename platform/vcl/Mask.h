#pragma once
// A masked edit: with an edit mask such as "!900:90:00;1;_" the text has one character per mask
// position, literals (":") stay where they are and a blank position holds a space (shown as the
// blank character). "0" and "9" positions take digits ("0" one is required). Without a mask it is
// a plain edit.
#include <string>
#include <vector>

#include "StdCtrls.h"

namespace sba {

class TMaskEdit : public TCustomEdit {
public:
    explicit TMaskEdit(TComponent* AOwner = nullptr);
    std::string ClassName() const override { return "TMaskEdit"; }

    // Empty removes the mask; the text is fitted to the new mask.
    void SetEditMask(const std::string& mask);
    const std::string& EditMask() const { return mask_; }
    bool HasMask() const { return !positions_.empty(); }
    // Mask positions; a literal position holds its literal.
    int MaskLength() const { return static_cast<int>(positions_.size()); }
    bool IsLiteral(int position) const;
    // A position that is no literal and holds no character (false outside the mask).
    bool IsBlank(int position) const;
    // The text with the blank positions shown as the blank character.
    std::string EditText() const;
    char BlankChar() const { return blank_; }

protected:
    // The text assigned is fitted to the mask position by position: literals put back, a
    // character that does not fit its position becomes a blank.
    void TextChanged() override;

private:
    struct TPosition {
        char Kind = 0;  // '0' digit required, '9' digit optional, 'L' letter, 'A' letter or digit, 'C' any, 0 literal
        char Literal = 0;
    };
    std::string Fit(const std::string& text) const;

    std::string mask_;
    std::vector<TPosition> positions_;
    char blank_ = '_';
};

}  // namespace sba
