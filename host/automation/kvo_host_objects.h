#pragma once
// The host application's automation objects as add-ins reach them: the
// application ("KvoMain.Application"), a part document ("KvoPart.Document")
// and its view, whose image is the client area of a window. A host program
// (and a test) makes them, draws into the view's window, and registers the
// application in the running-object table. Every call an add-in makes is
// logged, in order, on the object it reached.

#include "kvo_host_interfaces.h"

#include <optional>
#include <string>
#include <vector>

class KVOAUTO_API KvoHostView : public KvoDispatchObject<IKvoView> {
public:
    // The view owns the window and destroys it with itself.
    explicit KvoHostView(HWND window);

    HRESULT get_Window(HWND* window) override;
    HRESULT GetImage(KvoImageRecord** image) override;
    HRESULT GetImageInfo(KvoImageRecord* info) override;
    HRESULT GetImageBand(KvoImageRecord* band, int rows, int index) override;

    HWND window() const { return m_window; }

    // How the view hands its image over.
    bool banded = false;        // ask for a banded transfer
    bool wholeImage = true;     // answer GetImage with a record (else null: the add-in captures the window)
    int resolution = 96;        // dots per inch, in the header's horizontal pixels-per-metre field
    int failBand = -1;          // a band index the view answers with a failure
    std::vector<std::string> calls;

protected:
    ~KvoHostView() override;

private:
    // Bottom-up 24-bit rows of image rows [first, first + count), allocated
    // with new[] for the receiver to free.
    BYTE* rows(int first, int count) const;
    BITMAPINFOHEADER header(int height) const;

    HWND m_window;
    int m_bandRows = 0;  // rows of band 0: where later bands start
};

class KVOAUTO_API KvoHostDocument : public KvoDispatchObject<IKvoDocument> {
public:
    explicit KvoHostDocument(KvoHostView* view);  // takes a reference on the view (may be null)

    HRESULT get_ActiveView(IKvoView** view) override;
    HRESULT ImageSaved() override;
    HRESULT SetImage(BITMAP* image) override;
    HRESULT SetImagePath(BSTR path) override;

    KvoHostView* view() const { return m_view; }

    // What the document received.
    int imageSavedCalls = 0;
    std::string imagePath;
    BITMAP image{};                  // as received, bmBits pointing at imageBits
    std::vector<BYTE> imageBits;     // a copy of the bitmap's bottom-up rows
    bool refuseImage = false;        // answer SetImage with a failure
    std::vector<std::string> calls;

protected:
    ~KvoHostDocument() override;

private:
    KvoHostView* m_view;
};

class KVOAUTO_API KvoHostApplication : public KvoDispatchObject<IKvoMain> {
public:
    KvoHostApplication() = default;

    HRESULT get_ActiveDocument(IKvoDocument** document) override;
    HRESULT get_Revision(int* revision) override;
    HRESULT RegisterFileSaveType(BSTR callback, BSTR filter, int flag, VARIANT_BOOL* done) override;
    HRESULT RegisterFileOpenType(BSTR callback, BSTR filter, VARIANT_BOOL* done) override;

    // The active document (a reference is taken; null: none).
    void setActiveDocument(KvoHostDocument* document);
    KvoHostDocument* activeDocument() const { return m_document; }

    // Registers the ProgIDs "KvoMain.Application" and "KvoPart.Document" and
    // this object as the running application; revoke undoes all three.
    HRESULT registerRunning();
    void revokeRunning();

    // The revision the application tells (none: the query leaves the caller's value).
    std::optional<int> revision;
    // The file types add-ins registered, in order.
    struct file_type {
        bool save;
        std::string callback;
        std::string filter;
        int flag;
    };
    std::vector<file_type> fileTypes;
    std::vector<std::string> calls;

protected:
    ~KvoHostApplication() override;

private:
    KvoHostDocument* m_document = nullptr;
    DWORD m_cookie = 0;
};
