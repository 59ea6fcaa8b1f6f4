// A host that includes kvotiff.h alone (with the project's own include folders
// only; libtiff's headers stop the compile) and links libkvotiff.so alone calls
// each export once.

#include "kvotiff.h"

#include <cstdio>
#include <memory>

int main()
{
    int failures = 0;
    auto check = [&](bool ok, const char* what) {
        if (!ok) {
            std::printf("failed: %s\n", what);
            ++failures;
        }
    };
    check(InitUserDLL3() == 97001, "InitUserDLL3 before any request");
    check(RunKvoTIFDLL("", nullptr) == 1, "an empty command string");
    check(getTifApp() == nullptr && tiffApplication::getApp() == nullptr, "no application object yet");

    CRuntimeClass* record = CRuntimeClass::FromName("tiffApplication");
    check(record != nullptr && record == RUNTIME_CLASS(tiffApplication), "the class record by name");
    if (record) {
        std::unique_ptr<CObject> made(record->CreateObject());
        check(made && made->IsKindOf(RUNTIME_CLASS(tiffApplication)), "dynamic creation");
        const auto* app = static_cast<const tiffApplication*>(made.get());
        check(app->getBits() == nullptr && app->getBitsSize() == 0 && app->getHeaderSize() == 0 &&
                  app->getLogPalete() == nullptr,
              "a new object holds no image");
    }
    std::printf("%s\n", failures ? "kvotiff.h: FAILED" : "kvotiff.h: stands alone");
    return failures ? 1 : 0;
}
