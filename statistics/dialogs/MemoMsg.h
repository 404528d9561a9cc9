#pragma once
// The "Information" box: a text, a list of lines in a read-only memo and a closing text, with an
// OK button. Shown modally, a box without lines closes at once unseen.
#include <string>

#include "Forms.h"
#include "StringList.h"

namespace sba {

class TMemoMsgForm : public TForm {
public:
    explicit TMemoMsgForm(TComponent* owner = nullptr);
    std::string ClassName() const override { return "TMemoMsgForm"; }

    // Caption empty: "Information". Lines nil: none.
    void Init(const std::string& caption, const std::string& text1, const TStringList* lines, const std::string& text2);
    void FormShow(TObject* sender);

    TLabel* Label1 = nullptr;
    TLabel* Label2 = nullptr;
    TImage* Image1 = nullptr;
    TMemo* Memo1 = nullptr;
    TButton* OkBtn = nullptr;
};

}  // namespace sba
