/*
 * Builds the records that describe the library KestrelCOM: one per class, tying its class id and
 * program id to its interface, and one for the library that gathers them all. Each record is a
 * function-local static, built on the first call and answered by reference, so callers share one
 * object whose address stays valid.
 */
#include "KestrelCOM_TLB.h"

namespace sba {

namespace {
template <class I>
const TInterfaceInfo* InfoOf() {
    // The null pointer only carries the interface's type, by which DispInfoOf is chosen. The
    // address is kept in the static records below, so the description must live as long as they
    // do.
    return &DispInfoOf(static_cast<const I*>(nullptr));
}
}  // namespace

const TClassInfo& ClassInfo_Sba_KestrelCOMInterface() {
    static const TClassInfo info{"Sba_KestrelCOMInterface", CLASS_Sba_KestrelCOMInterface, "KestrelCOM.Sba_KestrelCOMInterface",
                                 "Sba_KestrelCOMInterface Object", InfoOf<ISba_KestrelCOMInterface>()};
    return info;
}

const TClassInfo& ClassInfo_SbaCOM_Result() {
    static const TClassInfo info{"SbaCOM_Result", CLASS_SbaCOM_Result, "KestrelCOM.SbaCOM_Result",
                                 "SbaCOM_Result Object", InfoOf<ISba_Result>()};
    return info;
}

const TClassInfo& ClassInfo_SbaCOM_Report() {
    static const TClassInfo info{"SbaCOM_Report", CLASS_SbaCOM_Report, "KestrelCOM.SbaCOM_Report",
                                 "SbaCOM_Report Object", InfoOf<ISba_Report>()};
    return info;
}

const TClassInfo& ClassInfo_SbaCOM_ReportManager() {
    static const TClassInfo info{"SbaCOM_ReportManager", CLASS_SbaCOM_ReportManager, "KestrelCOM.SbaCOM_ReportManager",
                                 "SbaCOM_ReportManager Object", InfoOf<ISba_ReportManager>()};
    return info;
}

const TClassInfo& ClassInfo_SbaCOM_ResultManager() {
    static const TClassInfo info{"SbaCOM_ResultManager", CLASS_SbaCOM_ResultManager, "KestrelCOM.SbaCOM_ResultManager",
                                 "SbaCOM_ResultManager Object", InfoOf<ISba_ResultManager>()};
    return info;
}

const TClassInfo& ClassInfo_SbaCOM_Statistics() {
    static const TClassInfo info{"SbaCOM_Statistics", CLASS_SbaCOM_Statistics, "KestrelCOM.SbaCOM_Statistics",
                                 "Sba_Statistics Object", InfoOf<ISba_Statistics>()};
    return info;
}

const TTypeLibInfo& KestrelCOMTypeLib() {
    // Calling the class functions here completes their records before this one, so the stored
    // pointers are valid in any start-up order and outlive the list. A new class needs its
    // interface in the first list and its record in the second.
    static const TTypeLibInfo lib{
        "KestrelCOM",
        LIBID_KestrelCOM,
        1,
        0,
        0,
        "KestrelCOM Library",
        {InfoOf<ISba_KestrelCOMInterface>(), InfoOf<ISba_Result>(), InfoOf<ISba_Report>(), InfoOf<ISba_ReportManager>(),
         InfoOf<ISba_ResultManager>(), InfoOf<ISba_Statistics>()},
        {&ClassInfo_Sba_KestrelCOMInterface(), &ClassInfo_SbaCOM_Result(), &ClassInfo_SbaCOM_Report(),
         &ClassInfo_SbaCOM_ReportManager(), &ClassInfo_SbaCOM_ResultManager(), &ClassInfo_SbaCOM_Statistics()}};
    return lib;
}

}  // namespace sba
