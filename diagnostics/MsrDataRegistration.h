#pragma once
// Registers the six data factories of the J2EE and SARM families with the measurement-data
// registry, once per process, in this order: J2EE methods (2, ""), J2EE transactions
// (0, "J2EE Transaction"), URL requests (4, "URL Request"), SARM areas (5, ""), SARM transactions
// (0, "SARM Transaction"), SARM requests (4, "SARM Request"). Called by the breakdown manager's
// constructor (a static initializer of a static library may be dropped by the linker).
namespace sba {

void RegisterDiagnosticsMsrData();

}  // namespace sba
