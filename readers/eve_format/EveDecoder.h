#pragma once
// Decodes the payload of one record and calls its callback with the record's fields.
#include <cstdint>
#include <string>

#include "EveReaderAbi.h"

namespace sba::eve {

// 0 when the payload was well formed (the callback, when registered, was called; unknown kinds
// are skipped), -1 when it is damaged (the callback is not called).
int32_t DispatchRecord(uint32_t kind, const uint8_t* payload, uint32_t length, const TAnaLoadCBs& callbacks);

// What the J2EE records of one file refer to: the last transaction call and the last URL request,
// whose out fields give the parents of the records after them. The URL request keeps its own texts,
// since a method call's record points to it after the reader's buffer moved on.
struct TJ2eeChain {
    bool HasTransaction = false;
    int32_t TransactionEventId = -1;
    int32_t TransactionTreePathId = -1;
    bool HasUrlRequest = false;
    TJ2eeUrlRequestRec UrlRequest{};
    std::string Url, Host, Process;
    bool UrlNil = false, HostNil = false, ProcessNil = false;

    void Reset() { *this = TJ2eeChain{}; }
};

// As above, with the J2EE kinds handed to the report record's handlers (none without a report).
int32_t DispatchRecord(uint32_t kind, const uint8_t* payload, uint32_t length, const TAnaLoadCBs& callbacks,
                       const TEveReaderReport* report, TJ2eeChain& chain);

}  // namespace sba::eve
