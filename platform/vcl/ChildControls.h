#pragma once
// Making a form's controls in code: each owned by the form, named, and placed on its parent.
#include <string>

#include "Classes.h"
#include "Controls.h"

namespace sba {

template <class T>
T* CreateChild(TComponent* owner, TWinControl* parent, const char* name, int left, int top, int width, int height) {
    T* c = Create<T>(owner);
    c->Name = name;
    c->SetBounds(left, top, width, height);
    c->SetParent(parent);
    return c;
}

// Named and captioned before it is placed.
template <class T>
T* CreateCaptioned(TComponent* owner, TWinControl* parent, const char* name, const std::string& caption) {
    T* c = Create<T>(owner);
    c->Name = name;
    c->Caption = caption;
    c->SetParent(parent);
    return c;
}

}  // namespace sba
