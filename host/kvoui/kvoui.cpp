/*
 * Implements the host services that feature modules use: a document around a part, selection
 * objects, feature commands, maps keyed by runtime class, property sheets, dialog data exchange
 * and file lookup. A feature edit passes from a command to its document, which keeps the feature
 * and its undo record until the edit is ended; an applied edit then regenerates the part and
 * answers the feature's status. Selection classes and icon or colour entries sit in process-wide
 * tables, so a module has to take its own entries back when it goes. Raw pointers given to the
 * selection manager, the open-sheet list or the document's undo slot become theirs to delete.
 */
#include "uiApplication.h"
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
IMPLEMENT_DYNCREATE(uoSelFeature_c, uoSelectedObj_c)
IMPLEMENT_DYNCREATE(uoSelBodyFeature_c, uoSelFeature_c)

// ----------------------------------------------------------- documents

uiModelDoc_c::uiModelDoc_c(moPart_c* part, int kind) : m_part(part), m_kind(kind)
{
    if (part)
        part->setDocument(this);
}

uiModelDoc_c::~uiModelDoc_c()
{
    // The part may have been given to another document since. Only a link that still names this
    // document is cleared, so the newer one survives. The part must outlive the document, because
    // it is read here.
    if (m_part && m_part->document() == this)
        m_part->setDocument(nullptr);
}

moComponent_c* uiModelDoc_c::getEditTarget() const
{
    // A target that was set wins over the part's own component; null comes back only when there is
    // neither target nor part.
    return m_target ? m_target : m_part ? m_part->getSelfComponent() : nullptr;
}

moModel_c* uiModelDoc_c::getModel(int) const
{
    return m_part;
}

void uiModelDoc_c::doRollback(moFeature_c* feature)
{
    if (!m_part)
        return;
    // The position has to be set before the regeneration, which stops there. The status stays
    // local, so the caller gets no result from this call.
    m_part->setRollbackPosition(feature);
    utStatus_c status;
    m_part->regenerateBody(status);
}

void uiModelDoc_c::beginFeatureEdit(moFeature_c* feature, CObject* undo)
{
    m_editing = feature;
    // Takes ownership of the new record and deletes that of any earlier edit. An edit replaced
    // this way leaves no entry in m_finished.
    m_undo.reset(undo);
}

void uiModelDoc_c::endFeatureEdit(moFeature_c* feature, int apply, int extra)
{
    m_finished.push_back({feature, apply, extra});
    // The call is recorded in any case, but the edit state is cleared only for the feature now in
    // edit. Finishing an older feature thus leaves a newer edit and its undo record in place.
    if (feature == m_editing) {
        m_editing = nullptr;
        m_undo.reset();
    }
}

void uiModelDoc_c::postProcessFeatureEdit(uiModelDoc_c*, int, int, int, int)
{
    ++m_postProcessed;
}

uiModelDoc_c* uiModelDoc_c::documentOf(const moModel_c* model)
{
    CObject* d = model ? model->document() : nullptr;
    // The model hands its document out as a plain CObject, so the runtime class is checked before
    // the downcast; any other object gives null.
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
    // The selection owns its face reference, which is why makePlaneRef hands out a copy that the
    // caller must delete.
    delete m_face;
}

moCompFace_c* uoSelFace_c::makePlaneRef(int) const
{
    return m_face ? static_cast<moCompFace_c*>(m_face->copy()) : nullptr;
}

// Takes ownership of the object; a null is ignored and adds no entry.
void uiSelectionMan_c::submit(uoSelectedObj_c* object)
{
    if (object)
        m_objects.emplace_back(object);
}

uoSelectedObj_c* uiSelectionMan_c::getLastSelectedObj(const uoSelRequest_c* request, void*) const
{
    // Walks from the newest object to the oldest. With a face submitted first and another kind
    // second, a face request finds the first and a null request finds the second.
    for (auto it = m_objects.rbegin(); it != m_objects.rend(); ++it)
        if (!request || request->type() == uo_GenSelANY || (*it)->selType() == request->type())
            return it->get();
    return nullptr;
}

int uiSelectionMan_c::getAllSelectedObj(std::vector<uoSelectedObj_c*>& list, const uoSelRequest_c* request) const
{
    int n = 0;
    for (const auto& o : m_objects)
        if (!request || request->type() == uo_GenSelANY || o->selType() == request->type()) {
            // The pointers are borrowed from the manager. The list is appended to without being
            // cleared, and the result counts only what this call added.
            list.push_back(o.get());
            ++n;
        }
    return n;
}

namespace {
struct selection_class {
    const CRuntimeClass* featureClass;
    CRuntimeClass* selectionClass;
};

// Kept to the end of the process: a module unloaded at exit takes its
// registrations back after the statics of this library are gone.
std::vector<selection_class>& selection_classes()
{
    static auto* classes = new std::vector<selection_class>;
    return *classes;
}
}  // namespace

uoSelFeature_c::~uoSelFeature_c() = default;

void uoSelFeature_c::registerClass(const CRuntimeClass* featureClass, CRuntimeClass* selectionClass)
{
    // Requiring a class derived from uoSelFeature_c is what makes the static_cast in
    // createModelSelFeature valid. Anything else is dropped without a report.
    if (!featureClass || !selectionClass || !selectionClass->IsDerivedFrom(RUNTIME_CLASS(uoSelFeature_c)))
        return;
    for (selection_class& c : selection_classes())
        if (c.featureClass == featureClass) {
            // Replacing in place keeps one entry per feature class, so registering a class again
            // does not change registeredCount.
            c.selectionClass = selectionClass;
            return;
        }
    selection_classes().push_back({featureClass, selectionClass});
}

void uoSelFeature_c::unregisterClass(const CRuntimeClass* selectionClass)
{
    std::vector<selection_class>& all = selection_classes();
    // Matches on the selection class, so one call removes the entries of every feature class that
    // was mapped to it.
    all.erase(std::remove_if(all.begin(), all.end(),
                             [&](const selection_class& c) { return c.selectionClass == selectionClass; }),
              all.end());
}

CRuntimeClass* uoSelFeature_c::registeredClass(const CRuntimeClass* featureClass)
{
    // The outer loop climbs from the class to its bases, so the nearest registered class wins
    // whatever the order of registration. With only a base registered, a derived class gets the
    // base's entry.
    for (const CRuntimeClass* c = featureClass; c; c = c->m_pBaseClass)
        for (const selection_class& r : selection_classes())
            if (r.featureClass == c)
                return r.selectionClass;
    return nullptr;
}

int uoSelFeature_c::registeredCount()
{
    return static_cast<int>(selection_classes().size());
}

uoSelFeature_c* uoSelFeature_c::createModelSelFeature(uiModelDoc_c* document, moComponent_c*, moFeature_c* feature,
                                                      int, const mgPoint_c*)
{
    if (!feature)
        return nullptr;
    uoSelFeature_c* made = nullptr;
    if (CRuntimeClass* cls = registeredClass(feature->GetRuntimeClass()))
        made = static_cast<uoSelFeature_c*>(cls->CreateObject());
    // Covers both a feature class without a registration and a CreateObject that yields null, so a
    // non-null feature always gets a selection.
    if (!made)
        made = new uoSelBodyFeature_c;
    // CreateObject passes no constructor arguments, so the feature and document are attached
    // afterwards. The caller owns the result.
    made->setFeature(feature);
    made->setDocument(document);
    return made;
}

uoSelBodyFeature_c::~uoSelBodyFeature_c() = default;

int uoSelBodyFeature_c::doPopup(uiBaseView_c*, uiPopup_c*)
{
    return getFeature() ? 1 : 0;
}

int uoSelBodyFeature_c::doDelete()
{
    moFeature_c* f = getFeature();
    moConcept_c* owner = f ? f->getOwner() : nullptr;
    // The owner carries out the deletion and its answer is passed on. This does not consult
    // iSupportsAction, so a caller that wants that rule asks first.
    return owner ? owner->deleteFeature(f, 0) : 0;
}

int uoSelBodyFeature_c::iSupportsAction(int action, void*)
{
    moFeature_c* f = getFeature();
    if (!f)
        return 0;
    if (action == actionDelete) {
        moConcept_c* owner = f->getOwner();
        // Deletion is offered only for a feature owned directly by a model. A feature nested under
        // another feature answers 0 here, while other actions need only a feature.
        return owner && owner->IsKindOf(RUNTIME_CLASS(moModel_c)) ? 1 : 0;
    }
    return 1;
}

uiEditFeatDefCmd_c* uoSelBodyFeature_c::createEditDefCommand(uiModelDoc_c*)
{
    return nullptr;
}

int uoSelBodyFeature_c::editDefinition(uiModelDoc_c* document)
{
    uiEditFeatDefCmd_c* command = createEditDefCommand(document);
    if (!command)
        return 0;
    // startRun may delete the command, as the base version does, so the pointer must not be
    // touched after this call.
    command->startRun();
    return 1;
}

int uiPopup_c::appendUniqueItem(int, UINT id, int, const char*)
{
    // Only the id decides whether an item is a duplicate, and only the id is kept: adding 7 twice
    // answers 1, then 0.
    if (std::find(m_items.begin(), m_items.end(), id) != m_items.end())
        return 0;
    m_items.push_back(id);
    return 1;
}

// ------------------------------------------------------------ commands

uiBaseCommand_c::~uiBaseCommand_c() = default;
uiFeatureCommand_c::~uiFeatureCommand_c() = default;
uiInsertFeatureCommand_c::~uiInsertFeatureCommand_c() = default;
uiEditFeatDefCmd_c::~uiEditFeatDefCmd_c() = default;
uiCommandCompanion_c::~uiCommandCompanion_c() = default;
uiFeatureUndo_c::~uiFeatureUndo_c() = default;

int uiBaseCommand_c::run()
{
    // Nothing here resets the flag; isRunning becomes false once the finished count leaves zero.
    m_running = 1;
    return 1;
}

utStatus_c uiBaseCommand_c::onDialogDone(CDialog*, int)
{
    // Finishes the command whatever the action was. An override that does not call this version
    // has to finish the command itself.
    done();
    return {};
}

void uiCommandCompanion_c::takeFeature(moFeature_c* feature, int)
{
    m_feature = feature;
}

void uiFeatureCommand_c::initFeatureEdit()
{
    // The undo record is made only when there is a document to own it; otherwise nobody would
    // delete it.
    if (document())
        document()->beginFeatureEdit(m_feature, createUndoObject());
}

utStatus_c uiFeatureCommand_c::finishFeatureEdit(int apply, int extra)
{
    uiModelDoc_c* doc = document();
    if (doc)
        doc->endFeatureEdit(m_feature, apply, extra);
    // A cancelled edit stops here with an OK status, after the document has already recorded it.
    if (!apply || !m_feature)
        return {};
    m_feature->setNeedsUpdate(1, 1);
    // Without a document or part the feature is only marked, and the status answered below is the
    // one it already had.
    if (moPart_c* part = doc ? doc->getPart() : nullptr) {
        utStatus_c all;
        part->regenerateBody(all);
    }
    // Answers the edited feature's own status and not the one collected for the whole part, so
    // trouble in another feature is not reported through this value.
    return m_feature->getLastStatus();
}

CObject* uiFeatureCommand_c::createUndoObject()
{
    return m_feature ? new uiFeatureUndo_c(m_feature) : nullptr;
}

void uiEditFeatDefCmd_c::startRun()
{
    initFeatureEdit();
    done();
    // Must stay the last statement, since no member may be used after it. It also means the
    // command has to be created with new.
    delete this;
}

// ---------------------------------------------------------- application

void uiBrowserIconMap::registerIcon(const CRuntimeClass* featureClass, UINT icon1, UINT icon2, UINT icon3, int extra)
{
    // Removing the old entry first keeps one entry per class; a replaced class moves to the end of
    // the list.
    unregisterIcon(featureClass);
    m_entries.push_back({featureClass, {icon1, icon2, icon3}, extra});
}

void uiBrowserIconMap::unregisterIcon(const CRuntimeClass* featureClass)
{
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [&](const entry& e) { return e.featureClass == featureClass; }),
                    m_entries.end());
}

const uiBrowserIconMap::entry* uiBrowserIconMap::find(const CRuntimeClass* featureClass) const
{
    for (const entry& e : m_entries)
        if (e.featureClass == featureClass)
            return &e;
    return nullptr;
}

void uiFeatColorMap_c::registerFeatColor(const CRuntimeClass* featureClass, int color)
{
    unregisterFeatColor(featureClass);
    m_entries.push_back({featureClass, color});
}

void uiFeatColorMap_c::unregisterFeatColor(const CRuntimeClass* featureClass)
{
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [&](const entry& e) { return e.featureClass == featureClass; }),
                    m_entries.end());
}

// Returning the entry instead of the colour lets a registered colour 0 be told apart from no
// registration.
const uiFeatColorMap_c::entry* uiFeatColorMap_c::find(const CRuntimeClass* featureClass) const
{
    for (const entry& e : m_entries)
        if (e.featureClass == featureClass)
            return &e;
    return nullptr;
}

amApplication_c* am_GetApp()
{
    // Kept to the end of the process, as the selection classes are.
    static auto* app = new amApplication_c;
    return app;
}

// --------------------------------------------------------------- pages

uiModelessPropPage_c::~uiModelessPropPage_c() = default;

int uiModelessPropPage_c::applyPage(utStatus_c*)
{
    return 0;
}

void uiModelessPropSheet_c::initAfterAddPage(int, int, int)
{
    // Runs over the pages in their stored order, so call it after the last page is added; a second
    // call would initialise them again.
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
    // The list takes ownership, and the sheet lives until ui_CloseAllSheets or the end of the
    // process.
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
    // The scale is the size of one shown unit in stored units; without a unit or a positive scale
    // it is 1. With 0.001, a stored 0.0025 is shown as 2.5.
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
    // strtod skips leading blanks but stops at trailing ones, so these are stepped over to let " 7
    // " pass.
    while (end && (*end == ' ' || *end == '\t'))
        ++end;
    const double v = shown * scale;
    // The limits apply to the scaled value: with scale 0.001 and max 1.0, 1000 passes and 1000.5
    // does not. The empty test is needed because strtod would read 0, and the finite test because
    // nan passes both comparisons. Fail does not return, so value keeps its old content.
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
        // The range was already checked above, so the cast fits an int; a fraction such as 2.5 is
        // refused instead of being cut to 2.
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
    // A null or empty folder means the current directory. One that cannot be opened gives 0 and
    // leaves names as it was.
    if (DIR* dir = opendir(folder && *folder ? folder : ".")) {
        const size_t n = std::strlen(ext);
        while (dirent* entry = readdir(dir)) {
            const char* name = entry->d_name;
            const char* dot = std::strrchr(name, '.');
            // The extension is given without its dot and compared after the last dot in the name:
            // "btl" has no dot and "d.btlx" is too long, so neither matches "BTL".
            if (dot && std::strlen(dot + 1) == n && strcasecmp(dot + 1, ext) == 0)
                found.push_back(CString(name));
        }
        closedir(dir);
    }
    // readdir promises no order, so the new names are sorted ignoring case. Sorting before the
    // append leaves names already in the caller's list untouched.
    std::sort(found.begin(), found.end(),
              [](const CString& a, const CString& b) { return strcasecmp(a.GetString(), b.GetString()) < 0; });
    names.insert(names.end(), found.begin(), found.end());
    return static_cast<int>(found.size());
}
