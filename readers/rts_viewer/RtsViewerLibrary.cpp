// The four exports of the run-time settings viewer's library.
#include "CoRtsViewer.h"
#include "SingleClassServer.h"

SBA_SINGLE_CLASS_SERVER_EXPORTS(sba::RtsViewerTypeLib(), sba::ClassInfo_RtsViewer(), sba::CoRtsViewer)
