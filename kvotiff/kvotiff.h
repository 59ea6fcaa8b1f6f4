#pragma once
// What a host calls of the TIFF add-in (libkvotiff.so): the entry points and
// the accessors of the add-in's application object. The object's working
// state and its use of libtiff stay inside the library.

#include "afx_object.h"
#include "kvo_host_interfaces.h"
#include "kvotiff_api.h"

#include <memory>

class tiff_application_core;

// The add-in's application object, one for the life of the library, with its
// class record (dynamic creation makes one without an application interface).
// The accessors give the image last handled: after a save the prepared image,
// during a banded save the band last fetched, after an open the image read.
// Only the library makes and deletes the object.
class KVOTIFF_API tiffApplication : public CObject {
    DECLARE_DYNCREATE(tiffApplication)

public:
    KVOTIFF_LOCAL explicit tiffApplication(IKvoMain* application = nullptr);
    KVOTIFF_LOCAL ~tiffApplication() override;
    tiffApplication(const tiffApplication&) = delete;
    tiffApplication& operator=(const tiffApplication&) = delete;

    // The library's application object, or null before the first request.
    static tiffApplication* getApp();

    unsigned getHeaderSize() const;
    unsigned getBitsSize() const;
    LOGPALETTE* getLogPalete() const;
    BYTE* getBits() const;

    // The library's own side of the object.
    tiff_application_core& core() { return *m_core; }
    const tiff_application_core& core() const { return *m_core; }

private:
    std::unique_ptr<tiff_application_core> m_core;
};

extern "C" {
// -1 when the application object already exists, else 97001.
KVOTIFF_API int InitUserDLL3();
// One request: 1 for an empty command string, else the result of the save
// ("w") or open (any other mode word): 1 success, 0 failure.
KVOTIFF_API int RunKvoTIFDLL(const char* command, IKvoMain* application);
// The application object, or null before the first request.
KVOTIFF_API tiffApplication* getTifApp();
}
