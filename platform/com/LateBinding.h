#pragma once
// Calls on an automation object by member name (late binding): the name goes through
// GetIDsOfNames, the call through Invoke. A failing call raises EOleException with the
// exception info's description when the object gave one, else EOleSysError.
#include <string>
#include <vector>

#include "Dispatch.h"
#include "OleVariant.h"

namespace sba {

// Arguments in their written order (first argument first).
OleVariant OleInvoke(IDispatch* object, const std::string& name, uint16_t flags,
                     const std::vector<OleVariant>& args = {});
OleVariant OleCallMethod(IDispatch* object, const std::string& name, const std::vector<OleVariant>& args = {});
OleVariant OleGetProperty(IDispatch* object, const std::string& name, const std::vector<OleVariant>& args = {});
void OleSetProperty(IDispatch* object, const std::string& name, const OleVariant& value);
// The dispatch interface a result holds (counted); EOleSysError E_NOINTERFACE for any other value.
TComPtr<IDispatch> OleDispatchOf(const OleVariant& value);

}  // namespace sba
