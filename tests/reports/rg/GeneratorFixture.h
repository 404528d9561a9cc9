/*
 * Loads the report generator library from the build folder and asks its class factory for the
 * facade object, bypassing registration.
 */
#pragma once
// Our report generator, made from its library beside the test programs without registration.
#include <gtest/gtest.h>

#include <memory>

#include "ClassFactory.h"
#include "ComPtr.h"
#include "InprocServer.h"
#include "ReportGeneratorLib.h"
#include "TestSupport.h"

namespace sba::test {

inline std::string GeneratorLibraryPath() { return BinaryDir() + "/bin/libreport_generator.so"; }

inline TComPtr<IRG_Facade> OurGenerator() {
    std::shared_ptr<TInprocLibrary> library;
    EXPECT_EQ(LoadedInprocLibrary(GeneratorLibraryPath(), library), S_OK);
    TComPtr<IClassFactory> factory;
    TComPtr<IRG_Facade> generator;
    // Without a library the empty pointer is returned after the failed expectation, so callers
    // must expect null.
    if (!library) return generator;
    EXPECT_EQ(library->GetClassObject(CLASS_RG_Facade, IClassFactory::InterfaceID, factory.PutOutVoid()), S_OK);
    if (factory) {
        EXPECT_EQ(factory->CreateInstance(nullptr, IRG_Facade::InterfaceID, generator.PutOutVoid()), S_OK);
    }
    // The pointer is also empty when the class factory could not be had.
    return generator;
}

}  // namespace sba::test
