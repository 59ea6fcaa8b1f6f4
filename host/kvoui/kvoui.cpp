#include "uiCommands.h"
#include "uiModelDoc_c.h"
#include "uiPages.h"
#include "uiSelection.h"

#include "moCompBEntRef_c.h"
#include "moModel_c.h"
#include "moPart_c.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <strings.h>

IMPLEMENT_DYNAMIC(uiModelDoc_c, CObject)
IMPLEMENT_DYNAMIC(uoSelectedObj_c, CObject)
IMPLEMENT_DYNAMIC(uoSelFace_c, uoSelectedObj_c)

// ----------------------------------------------------------- documents

uiModelDoc_c::uiModelDoc_c(moPart_c* part, int kind) : m_part(part), m_kind(kind)
{
    if (part)
        part->setDocument(this);
}

uiModelDoc_c::~uiModelDoc_c()
{
    if (m_part && m_part->document() == this)
        m_part->setDocument(nullptr);
}

moComponent_c* uiModelDoc_c::getEditTarget() const
{
    return m_target ? m_target : m_part ? m_part->getSelfComponent() : nullptr;
}

moModel_c* uiModelDoc_c::getModel(int) const
{
    return m_part;
}

void uiModelDoc_c::doRollback(moFeature_c* feature)
{
    if (m_part)
        m_part->setRollbackPosition(feature);
}

void uiModelDoc_c::postProcessFeatureEdit(uiModelDoc_c*, int, int, int, int)
{
    ++m_postProcessed;
}

uiModelDoc_c* uiModelDoc_c::documentOf(const moModel_c* model)
{
    CObject* d = model ? model->document() : nullptr;
    return d && d->IsKindOf(RUNTIME_CLASS(uiModelDoc_c)) ? static_cast<uiModelDoc_c*>(d) : nullptr;
}

int su_IsPrimaryThread()
{
    return 1;
}

// ----------------------------------------------------------- selection

uoSelFace_c::uoSelFace_c(moCompFace_c* face) : m_face(face) {}

uoSelFace_c::~uoSelFace_c()
{
    delete m_face;
}

moCompFace_c* uoSelFace_c::makePlaneRef(int) const
{
    return m_face ? static_cast<moCompFace_c*>(m_face->copy()) : nullptr;
}

void uiSelectionMan_c::submit(uoSelectedObj_c* object)
{
    if (object)
        m_objects.emplace_back(object);
}

uoSelectedObj_c* uiSelectionMan_c::getLastSelectedObj(const uoSelRequest_c* request, void*) const
{
    for (auto it = m_objects.rbegin(); it != m_objects.rend(); ++it)
        if (!request || request->type() == uo_GenSelANY || (*it)->selType() == request->type())
            return it->get();
    return nullptr;
}

int uiSelectionMan_c::getAllSelectedObj(std::vector<uoSelectedObj_c*>& list) const
{
    for (const auto& o : m_objects)
        list.push_back(o.get());
    return static_cast<int>(m_objects.size());
}

// ------------------------------------------------------------ commands

uiBaseCommand_c::~uiBaseCommand_c() = default;
uiFeatureCommand_c::~uiFeatureCommand_c() = default;
uiInsertFeatureCommand_c::~uiInsertFeatureCommand_c() = default;
uiCommandCompanion_c::~uiCommandCompanion_c() = default;

int uiBaseCommand_c::run()
{
    m_running = 1;
    return 1;
}

utStatus_c uiBaseCommand_c::onDialogDone(CDialog*, int)
{
    done();
    return {};
}

void uiCommandCompanion_c::takeFeature(moFeature_c* feature, int)
{
    m_feature = feature;
}

void uiFeatureCommand_c::finishFeatureEdit(int, int)
{
    done();
}

// --------------------------------------------------------------- pages

uiModelessPropPage_c::~uiModelessPropPage_c() = default;

int uiModelessPropPage_c::applyPage(utStatus_c*)
{
    return 0;
}

void uiModelessPropSheet_c::initAfterAddPage(int, int, int)
{
    for (auto& page : m_pages)
        page->OnInitDialog();
}

namespace {
std::vector<std::unique_ptr<uiModelessPropSheet_c>>& open_sheets()
{
    static std::vector<std::unique_ptr<uiModelessPropSheet_c>> sheets;
    return sheets;
}
}  // namespace

void ui_OpenSheet(uiModelessPropSheet_c* sheet)
{
    if (sheet)
        open_sheets().emplace_back(sheet);
}

const std::vector<std::unique_ptr<uiModelessPropSheet_c>>& ui_OpenSheets()
{
    return open_sheets();
}

void ui_CloseAllSheets()
{
    open_sheets().clear();
}

void ui_DDX_userUnits(CDataExchange* pDX, UINT id, double& value, const moUnit_c* unit, double min, double max, int,
                      int, int)
{
    const double scale = unit && unit->scale > 0 ? unit->scale : 1.0;
    CWnd* control = pDX->m_pDlgWnd->GetDlgItem(id);
    if (!pDX->m_bSaveAndValidate) {
        CString text;
        // Enough digits that the value reads back exactly.
        text.Format("%.17g", value / scale);
        control->SetWindowText(text);
        return;
    }
    CString text;
    control->GetWindowText(text);
    char* end = nullptr;
    const double shown = std::strtod(text.GetString(), &end);
    while (end && (*end == ' ' || *end == '\t'))
        ++end;
    const double v = shown * scale;
    if (text.IsEmpty() || !end || *end != '\0' || !std::isfinite(v) || v < min || v > max)
        pDX->Fail();
    value = v;
}

void ui_DDX_userUnitsInt(CDataExchange* pDX, UINT id, int& value, const moUnit_c* unit, int min, int max, int a,
                         int b, int c)
{
    double v = value;
    ui_DDX_userUnits(pDX, id, v, unit, min, max, a, b, c);
    if (pDX->m_bSaveAndValidate) {
        if (v != std::floor(v))
            pDX->Fail();
        value = static_cast<int>(v);
    }
}

int ui_MessageBox(UINT id, UINT style, int helpId)
{
    return AfxMessageBox(id, style, static_cast<UINT>(helpId));
}

CString ui_GetLangDir()
{
    const char* folder = std::getenv("KVO_LANGUAGE_FOLDER");
    return CString(folder ? folder : "");
}

int su_FindFilesWithExt(const char* folder, const char* ext, std::vector<CString>& names)
{
    std::vector<CString> found;
    if (DIR* dir = opendir(folder && *folder ? folder : ".")) {
        const size_t n = std::strlen(ext);
        while (dirent* entry = readdir(dir)) {
            const char* name = entry->d_name;
            const char* dot = std::strrchr(name, '.');
            if (dot && std::strlen(dot + 1) == n && strcasecmp(dot + 1, ext) == 0)
                found.push_back(CString(name));
        }
        closedir(dir);
    }
    std::sort(found.begin(), found.end(),
              [](const CString& a, const CString& b) { return strcasecmp(a.GetString(), b.GetString()) < 0; });
    names.insert(names.end(), found.begin(), found.end());
    return static_cast<int>(found.size());
}
