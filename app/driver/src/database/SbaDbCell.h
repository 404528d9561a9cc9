#pragma once
// TSba_DbCell: one cell of a loader table's row buffer.
#include <cstdint>
#include <string>

namespace sba {

// Kinds of a cell's value and of its column: 0 integer, 1 floating point, 2 text.
constexpr uint8_t CellKindInteger = 0;
constexpr uint8_t CellKindFloat = 1;
constexpr uint8_t CellKindText = 2;

struct TSba_DbCell {
    int32_t IntValue = 0;
    double FloatValue = 0.0;
    std::string TextValue;
    uint8_t Kind = CellKindInteger;          // the kind of the value last set
    uint8_t DeclaredKind = CellKindInteger;  // the column's kind from the catalogue
    int32_t Size = 0;                        // maximum text length; 0 for none
};

}  // namespace sba
