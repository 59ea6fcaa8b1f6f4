#pragma once
// The host application's automation interfaces that add-ins call. They are
// dual interfaces; each method's comment gives its entry in the interface's
// function table (counting the three IUnknown and four IDispatch entries),
// which is what the host fixes. Entries between them belong to operations the
// add-ins do not call and are left out here.

#include "kvo_com.h"
#include "win32_gdi.h"

// The image information a view hands over, whole or one band at a time. The
// host allocates a whole-image record and its rows with new (rows: new[]); the
// receiver frees both once it has copied them.
struct KvoImageRecord {
    int bandFlag;            // nonzero: the view wants a banded transfer
    BYTE reserved1[16];
    BYTE* bits;              // bottom-up device-independent rows of the image or band, or null
    BITMAPINFOHEADER header; // biXPelsPerMeter carries the view's resolution (dots per inch)
    BYTE reserved2[20];
};

struct IKvoView;
struct IKvoDocument;

struct IKvoView : IDispatch {
    static constexpr IID iid = {0x6b766f01, 0x7669, 0x6577, {0x80, 0, 0, 0, 0, 0, 0, 0x03}};

    virtual HRESULT get_Window(HWND* window) = 0;                           // entry 21
    virtual HRESULT GetImage(KvoImageRecord** image) = 0;                   // entry 40: whole image or null
    virtual HRESULT GetImageInfo(KvoImageRecord* info) = 0;                 // entry 52
    virtual HRESULT GetImageBand(KvoImageRecord* band, int rows, int index) = 0;  // entry 53; S_OK: filled

protected:
    ~IKvoView() = default;
};

struct IKvoDocument : IDispatch {
    static constexpr IID iid = {0x6b766f01, 0x646f, 0x6375, {0x80, 0, 0, 0, 0, 0, 0, 0x02}};

    virtual HRESULT get_ActiveView(IKvoView** view) = 0;  // entry 11 (reference taken for the caller)
    virtual HRESULT ImageSaved() = 0;                     // entry 349: after a successful save
    virtual HRESULT SetImage(BITMAP* image) = 0;          // entry 361: an image to show
    virtual HRESULT SetImagePath(BSTR path) = 0;          // entry 363: the file the image comes from

protected:
    ~IKvoDocument() = default;
};

struct IKvoMain : IDispatch {
    static constexpr IID iid = {0x6b766f01, 0x6d61, 0x696e, {0x80, 0, 0, 0, 0, 0, 0, 0x01}};

    virtual HRESULT get_ActiveDocument(IKvoDocument** document) = 0;  // entry 8 (reference taken)
    // The application's revision number; left as the caller preset it when
    // the application has none to tell.
    virtual HRESULT get_Revision(int* revision) = 0;
    // Registers a file type the application saves (or opens) through an
    // add-in: the callback text names the add-in's export after its "@"; the
    // filter is the extension, a line feed and the description.
    virtual HRESULT RegisterFileSaveType(BSTR callback, BSTR filter, int flag, VARIANT_BOOL* done) = 0;
    virtual HRESULT RegisterFileOpenType(BSTR callback, BSTR filter, VARIANT_BOOL* done) = 0;

protected:
    ~IKvoMain() = default;
};

// Class ids of the host's automation objects ("KvoMain.Application", "KvoPart.Document").
constexpr CLSID CLSID_KvoMainApplication = {0x6b766f02, 0x6d61, 0x696e, {0x80, 0, 0, 0, 0, 0, 0, 0x01}};
constexpr CLSID CLSID_KvoPartDocument = {0x6b766f02, 0x646f, 0x6375, {0x80, 0, 0, 0, 0, 0, 0, 0x02}};
