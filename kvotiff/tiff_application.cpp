/*
 * Turns a command string from the host into a save or an open and runs it on one application
 * object that lives until the library unloads. RunKvoTIFDLL splits the words, makes that object or
 * gives the existing one the request's interface, and stores the path, and for a save the modes,
 * before the image work starts. Path and modes stay in the core between requests, so a word that
 * sets nothing leaves the earlier value in force. Host interfaces are held by reference count, and
 * a caught exception or failed step shows a message and yields 0.
 */
#include "tiff_application.h"
#include "tiff_dib_image.h"
#include "tiff_messages.h"
#include "tiff_stream.h"

#include <algorithm>
#include <exception>

namespace {
tiffApplication* the_app = nullptr;
}  // namespace

IMPLEMENT_DYNCREATE(tiffApplication, CObject)

tiff_request parse_tiff_command(const char* command)
{
    // Words are taken from the end because the path may hold blanks. "K C:/my scan.tif 0 2 0 w"
    // gives mode "w", colour "0" and compression "2", and leaves "C:/my scan.tif 0 2" as path,
    // from which the save branch cuts two more words. An open has no mode words to spare, so its
    // path is already whole there.
    tiff_request r;
    CString s(command);
    // MFC's cuts: no blank leaves the whole text as the word and nothing before it.
    int blank = s.ReverseFind(' ');
    r.mode = s.Mid(blank + 1);
    s = s.Left(blank);
    blank = s.ReverseFind(' ');
    r.colourWord = s.Mid(blank + 1);
    s = s.Left(blank);
    blank = s.ReverseFind(' ');
    r.compressionWord = s.Mid(blank + 1);
    CString path = s.Mid(s.Find(' ') + 1);
    if (r.mode == "w") {
        for (int cut = 0; cut < 2; ++cut) {
            blank = path.ReverseFind(' ');
            if (blank >= 0)
                path = path.Left(blank);
        }
    }
    // The extension is what follows the last "." of the file name itself (not
    // of a folder), in full; the path keeps its case.
    int name = std::max(path.ReverseFind('/'), path.ReverseFind('\\')) + 1;
    int dot = path.ReverseFind('.');
    // A dot before the name belongs to a folder, and one at its very start is part of the name:
    // "a.b/scan" and ".tif" both stay whole, with no extension.
    if (dot > name) {
        r.extension = path.Mid(dot + 1);
        r.path = path.Left(dot);
    } else {
        r.path = path;
    }
    return r;
}

tiffApplication::tiffApplication(IKvoMain* application)
    : m_core(std::make_unique<tiff_application_core>(application))
{
}

tiffApplication::~tiffApplication() = default;

tiffApplication* tiffApplication::getApp()
{
    return the_app;
}

unsigned tiffApplication::getHeaderSize() const
{
    return m_core->getHeaderSize();
}

unsigned tiffApplication::getBitsSize() const
{
    return m_core->getBitsSize();
}

LOGPALETTE* tiffApplication::getLogPalete() const
{
    return m_core->getLogPalete();
}

BYTE* tiffApplication::getBits() const
{
    return m_core->getBits();
}

tiffApplication* tiff_create_app(IKvoMain* application)
{
    if (!the_app) {
        // The pointer is set before the link is made, so getApp already answers while the host
        // starts. An existing object ignores `application`; the caller passes it on through
        // setApplication.
        the_app = new tiffApplication(application);
        the_app->core().makeAutomationLink();
    }
    return the_app;
}

void tiff_delete_app()
{
    delete the_app;
    the_app = nullptr;
}

tiff_application_core::tiff_application_core(IKvoMain* application) : m_application(application)
{
    if (m_application)
        m_application->AddRef();
}

tiff_application_core::~tiff_application_core()
{
    releaseRequestObjects();
    if (m_application)
        m_application->Release();
}

void tiff_application_core::releaseRequestObjects()
{
    // Pointers are nulled after release, so activeDocument and the destructor can both call this
    // without releasing twice.
    if (m_view) {
        m_view->Release();
        m_view = nullptr;
    }
    if (m_document) {
        m_document->Release();
        m_document = nullptr;
    }
}

LOGPALETTE* tiff_application_core::getLogPalete() const
{
    return m_palette.empty() ? nullptr : reinterpret_cast<LOGPALETTE*>(const_cast<BYTE*>(m_palette.data()));
}

BYTE* tiff_application_core::getBits() const
{
    return m_bits.empty() ? nullptr : const_cast<BYTE*>(m_bits.data());
}

const BITMAPINFOHEADER* tiff_application_core::getHeader() const
{
    return m_header.size() >= sizeof(BITMAPINFOHEADER) ? reinterpret_cast<const BITMAPINFOHEADER*>(m_header.data())
                                                        : nullptr;
}

void tiff_application_core::makeAutomationLink()
{
    CLSID clsid;
    IUnknown* active = nullptr;
    if (SUCCEEDED(CLSIDFromProgID(u"KvoMain.Application", &clsid)) &&
        SUCCEEDED(GetActiveObject(clsid, nullptr, &active)) && active) {
        IUnknown* unknown = nullptr;
        HRESULT hr = active->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown));
        active->Release();
        if (SUCCEEDED(hr) && unknown) {
            // Found; the requests go through the interface they come with.
            unknown->Release();
            return;
        }
    }
    // Creating a part document object starts the host's automation server.
    bool made = false;
    try {
        COleDispatchDriver document;
        made = document.CreateDispatch(u"KvoPart.Document") != FALSE;
        document.ReleaseDispatch();
    } catch (COleException* e) {
        e->Delete();
    } catch (CException* e) {
        e->Delete();
    }
    if (!made)
        AfxMessageBox(TIFF_MSG_NO_AUTOMATION, MB_OK, static_cast<UINT>(-1));
}

void tiff_application_core::setApplication(IKvoMain* application)
{
    if (application == m_application)
        return;
    // The new interface is counted before the old one is let go, so an object reachable only
    // through the old one survives the change.
    if (application)
        application->AddRef();
    if (m_application)
        m_application->Release();
    m_application = application;
}

void tiff_application_core::setPath(const CString& path, const CString& extension)
{
    // An empty path keeps the stored one, extension and all.
    if (path.IsEmpty())
        return;
    m_path = path;
    m_path.Trim();
    // "C:/scan" with no extension becomes "C:/scan.tif". A path of blanks only passes the test
    // above, trims to nothing and so clears the stored path.
    if (!m_path.IsEmpty()) {
        m_path += ".";
        m_path += extension.IsEmpty() ? CString("tif") : extension;
        m_path.Trim();
    }
}

void tiff_application_core::setModes(const CString& compressionWord, const CString& colourWord)
{
    // "3" (LZW) is not written by the TIFF layer: like any other word it
    // leaves the mode as it was.
    if (compressionWord == "1")
        m_compressionMode = compressionPackBits;
    else if (compressionWord == "2")
        m_compressionMode = compressionGroup4;
    if (colourWord == "0")
        m_colourMode = colourBilevel;
    else if (colourWord == "1")
        m_colourMode = colourRGB;
}

int tiff_application_core::runSteps(int (tiff_application_core::*first)(), unsigned firstFailure,
                                    int (tiff_application_core::*second)(), unsigned secondFailure)
{
    // Starts as the exception message, so a throw from either step reports that one; the second
    // step runs only if the first returned non-zero.
    unsigned failure = TIFF_MSG_EXCEPTION;
    try {
        if (!(this->*first)())
            failure = firstFailure;
        else if (!(this->*second)())
            failure = secondFailure;
        else
            return 1;
    } catch (CException* e) {
        e->Delete();
    } catch (COleException* e) {
        e->Delete();
    } catch (const std::exception&) {
    }
    AfxMessageBox(failure, MB_OK, static_cast<UINT>(-1));
    return 0;
}

HRESULT tiff_application_core::activeDocument()
{
    releaseRequestObjects();
    if (!m_application)
        return E_POINTER;
    IKvoDocument* document = nullptr;
    HRESULT hr = m_application->get_ActiveDocument(&document);
    // Success without a document counts as failure, and a document that comes with a failure code
    // is released here. Otherwise m_document takes over the reference the call returned.
    if (FAILED(hr) || !document) {
        if (document)
            document->Release();
        return FAILED(hr) ? hr : E_FAIL;
    }
    m_document = document;
    return S_OK;
}

extern "C" {

int InitUserDLL3()
{
    return tiffApplication::getApp() ? -1 : 97001;
}

int RunKvoTIFDLL(const char* command, IKvoMain* application)
{
    if (!command || !*command)
        return 1;
    try {
        tiff_request request = parse_tiff_command(command);
        tiffApplication* app = tiffApplication::getApp();
        if (!app)
            app = tiff_create_app(application);
        else
            app->core().setApplication(application);
        tiff_application_core& core = app->core();
        core.setPath(request.path, request.extension);
        bool save = request.mode == "w";
        // An open leaves the stored modes alone, so they still apply to the next save.
        if (save)
            core.setModes(request.compressionWord, request.colourWord);
        CWaitCursor wait;
        return save ? core.saveImage() : core.openImage();
    } catch (const std::exception&) {
        AfxMessageBox(TIFF_MSG_EXCEPTION, MB_OK, static_cast<UINT>(-1));
        return 0;
    }
}

tiffApplication* getTifApp()
{
    return tiffApplication::getApp();
}

}  // extern "C"

// Unloading the library ends the application object, as process detach does.
__attribute__((destructor)) static void kvotiff_unload()
{
    tiff_delete_app();
}
