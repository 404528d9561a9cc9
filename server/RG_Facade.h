#pragma once
// The outside report generator as the session object uses it: the facade it creates by class id
// and registers the instruction processors with.
#include "ReportGeneratorLib.h"
