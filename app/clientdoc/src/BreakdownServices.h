#pragma once
// The process-wide road to the breakdown manager for code that the diagnostics library sits above
// (chart data, graph windows, frames): the manager installs itself here when it is made and clears
// the entry when it is freed. Nil while no manager lives.
namespace sba {

class TSba_DatabaseDataModule;

class IBreakdownServices {
public:
    // The analysis database the manager is attached to; nil while detached.
    virtual TSba_DatabaseDataModule* GetDatabase() const = 0;

protected:
    ~IBreakdownServices() = default;
};

void SetBreakdownServices(IBreakdownServices* services);
IBreakdownServices* BreakdownServices();

}  // namespace sba
