/*
 * Carries the bend radius and allowance from a feature to the page controls and back. Opening a
 * page copies the feature's bend data into an edit record, fills the controls from it and greys
 * out the boxes that the chosen kind does not use. On OK the controls are read back,
 * applyAllowance writes them into the record, and a command from smu_make_page_command takes the
 * record to the model. uiBendGroupPage_c adds two follow-the-parent flags to this path, which must
 * be in the record before the allowance is applied.
 */
#include "uiBendParamPage_c.h"

#include "moBendAllowData_c.h"
#include "moPart_c.h"
#include "moSheetMetalCommon_c.h"
#include "smu_messages.h"
#include "uiCommands.h"
#include "uiEditSheetMetalCmd_c.h"
#include "uiInsertBendsCmd_c.h"
#include "uiModelDoc_c.h"

#include <cctype>
#include <cstdlib>

namespace {
// A function-local static holds the factory, so it exists from the first call on and starts null;
// null makes smu_make_page_command fall back to uiEditSheetMetalCmd_c.
smu_edit_command_factory& edit_factory()
{
    static smu_edit_command_factory factory = nullptr;
    return factory;
}

// A list entry: the file's name upper-cased, a trailing ".BTL" left out.
CString entry_of(const CString& file)
{
    std::string name = file.str();
    // toupper has undefined behaviour for a negative char, which an accented letter can be, hence
    // the cast to unsigned char.
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The length test keeps size() - 4 from wrapping on short names. The letters are already upper
    // case here, so "steel.btl" matches and gives "STEEL".
    if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".BTL") == 0)
        name.resize(name.size() - 4);
    return CString(name);
}

// The entry a stored table name stands for: its file part (after the last
// "/" or "\"), as listed.
CString entry_of_stored(const CString& stored)
{
    const std::string& s = stored.str();
    // For "tables/steel.btl" the cut is 6 and the entry becomes "STEEL"; a name without a
    // separator is used whole.
    const size_t cut = s.find_last_of("/\\");
    return entry_of(CString(cut == std::string::npos ? s : s.substr(cut + 1)));
}

// The K-factor text as a number; false when it reads as none.
bool read_kfactor(const CString& text, double& k)
{
    const char* s = text.GetString();
    char* end = nullptr;
    k = std::strtod(s, &end);
    // strtod stops at the first character it cannot use, and only white space may follow it: "0.5
    // " reads as 0.5, while "0.5x" and an empty text fail. k is overwritten even on failure, so
    // callers must test the result first.
    while (end && std::isspace(static_cast<unsigned char>(*end)))
        ++end;
    return end != s && end && *end == '\0';
}
}  // namespace

void smu_set_edit_command_factory(smu_edit_command_factory factory)
{
    edit_factory() = factory;
}

uiFeatureCommand_c* smu_make_page_command(uiModelDoc_c* document, moSheetMetalCommon_c* feature,
                                          uoBendDData_c* record)
{
    // The cast is unchecked: a page without a feature must hand over a uoSheetMetalDData_c, as
    // uiSheetMetalPage_c does. The factory is consulted only for edits.
    if (!feature)
        return new uiInsertBendsCmd_c(document, static_cast<uoSheetMetalDData_c*>(record));
    if (edit_factory())
        return edit_factory()(document, feature, record);
    return new uiEditSheetMetalCmd_c(document, feature, record);
}

uiBendParamPage_c::uiBendParamPage_c(UINT templateId, uiModelDoc_c* document, moSheetMetalCommon_c* feature,
                                     uoBendDData_c* record)
    : uiModelessPropPage_c(templateId, document), m_record(record), m_feature(feature)
{
    if (feature)
        m_record->bendData().set(feature->getCommonBendData(), nullptr);
    bindControl(tableList, &m_list);
    setRadioGroup(kindTable, {kindTable, kindKfactor, kindAllowance});
}

uiBendParamPage_c::~uiBendParamPage_c()
{
    delete m_record;
}

const moUnit_c* uiBendParamPage_c::lengthUnit() const
{
    moPart_c* part = document() ? document()->getPart() : nullptr;
    return part ? part->getDefaultLengthUnit() : nullptr;
}

void uiBendParamPage_c::DoDataExchange(CDataExchange* pDX)
{
    DDX_Radio(pDX, kindTable, m_kind);
    DDX_Control(pDX, tableList, m_list);
    DDX_Text(pDX, kfactorText, m_kText);
    ui_DDX_userUnits(pDX, radiusValue, m_radius, lengthUnit(), 0.0, 10000.0, 1, 1, 1);
    ui_DDX_userUnits(pDX, allowanceValue, m_allowance, lengthUnit(), 0.0, 10000.0, 1, 1, 1);
}

void uiBendParamPage_c::enableByKind()
{
    // m_kind is the position in the radio group and also the kind number stored in the allowance
    // data, so the rows, the group's order and the data's kinds must agree. Kind 1, for instance,
    // enables only the K-factor text. A value without a row leaves the controls as they are.
    const struct {
        int kind;
        BOOL list, kfactor, allowance;
    } rule[] = {{0, TRUE, FALSE, FALSE}, {1, FALSE, TRUE, FALSE}, {2, FALSE, FALSE, TRUE}};
    for (const auto& r : rule)
        if (r.kind == m_kind) {
            GetDlgItem(tableList)->EnableWindow(r.list);
            GetDlgItem(kfactorText)->EnableWindow(r.kfactor);
            GetDlgItem(allowanceValue)->EnableWindow(r.allowance);
        }
}

// Works on the members and the list only; the caller has to run UpdateData(FALSE) to bring kind,
// K-factor and allowance to the screen. Without allowance data those three keep their previous
// values. The K-factor text has six decimals, so 0.44 shows as 0.440000.
void uiBendParamPage_c::fillAllowance()
{
    moBendAllowData_c* data = m_record->bendData().getAllowanceData();
    if (data) {
        m_kind = data->getKind();
        m_kText.Format("%f", data->getKfactor());
        m_allowance = data->getAllowance();
    }
    m_list.ResetContent();
    // applyAllowance uses the list's selection as an index into m_files, so the two are emptied
    // and filled together.
    m_files.clear();
    std::vector<CString> files;
    su_FindFilesWithExt(ui_GetLangDir(), "BTL", files);
    CString last;
    for (const CString& file : files) {
        last = entry_of(file);
        m_list.AddString(last);
        m_files.push_back(file);
    }
    // The stored table is looked up by its bare entry name, so its folder plays no part. Without a
    // stored name the last file found is preselected.
    CString stored;
    if (data && data->getTableName(stored))
        m_list.SelectString(-1, entry_of_stored(stored));
    else if (!files.empty())
        m_list.SelectString(-1, last);
    enableByKind();
}

int uiBendParamPage_c::applyAllowance(utStatus_c* status)
{
    // The radius goes in before the early return, so it reaches the record even when the allowance
    // follows the parent.
    moCommonBendData_c& bend = m_record->bendData();
    bend.setBendRadius(m_radius);
    // While the record follows its parent's allowance the controls only show
    // the parent's data: nothing is written into the parent feature.
    if (bend.getUseParentAllowance())
        return 1;
    moBendAllowData_c* data = bend.getAllowanceData();
    if (!data)
        return 1;
    data->setKind(m_kind);
    double k;
    // An unreadable K-factor leaves the record's value alone. applyPage has refused such a text
    // before this point, but updateFlags calls here without that check.
    if (read_kfactor(m_kText, k))
        data->setKfactor(k);
    data->setAllowance(m_allowance);
    const int selected = m_list.GetCurSel();
    CString text;
    m_list.GetLBText(selected, text);
    // The table name is stored for every kind when an entry is selected; a missing selection is an
    // error only when the kind is the bend table. By then kind, K-factor and allowance are already
    // in the record.
    if (selected >= 0 && !text.IsEmpty() && selected < static_cast<int>(m_files.size())) {
        // The file's own name, as found in the folder, joined with "/".
        data->setTableName(ui_GetLangDir() + "/" + m_files[static_cast<size_t>(selected)]);
    } else if (m_kind == moBendAllowData_c::bendTable) {
        if (status)
            status->set(smu_msg_table_not_opened, utStatus_c::error);
        return 0;
    }
    return 1;
}

BOOL uiBendParamPage_c::OnInitDialog()
{
    uiModelessPropPage_c::OnInitDialog();
    // Radius and allowance members are set first because UpdateData(FALSE) then copies them to the
    // controls.
    m_radius = m_record->bendData().getBendRadius();
    fillAllowance();
    GetDlgItem(radiusValue)->EnableWindow(TRUE);
    UpdateData(FALSE);
    return FALSE;
}

BOOL uiBendParamPage_c::OnCommand(UINT id)
{
    if (id == kindTable || id == kindKfactor || id == kindAllowance) {
        UpdateData(TRUE);
        enableByKind();
        return TRUE;
    }
    return FALSE;
}

// Answers 0 on success and 1 on failure. The K-factor text must read as a number whatever the
// kind. Derived pages store their own fields in the record before calling this, since the command
// created here reads the record.
int uiBendParamPage_c::applyPage(utStatus_c* status)
{
    utStatus_c local;
    utStatus_c& s = status ? *status : local;
    double k;
    if (!UpdateData(TRUE) || !read_kfactor(m_kText, k)) {
        s.set(smu_msg_out_of_range, utStatus_c::error);
        return 1;
    }
    s.setOk();
    if (!applyAllowance(&s) || !s.isOk())
        return 1;
    CWaitCursor wait;
    uiFeatureCommand_c* command = smu_make_page_command(document(), m_feature, m_record);
    if (!command) {
        s.set(0, utStatus_c::error);
        return 1;
    }
    command->run();
    s = command->onDialogDone(this, 1);
    delete command;
    return s.isOk() ? 0 : 1;
}

void uiBendParamPage_c::cancelPage()
{
    // An insert has nothing to cancel, and its command must not be run here:
    // uiInsertBendsCmd_c::onDialogDone ignores the action and would create the features.
    if (!m_feature)
        return;
    CWaitCursor wait;
    if (uiFeatureCommand_c* command = smu_make_page_command(document(), m_feature, m_record)) {
        command->run();
        command->onDialogDone(this, 2);
        delete command;
    }
}

uiBendGroupPage_c::uiBendGroupPage_c(UINT templateId, uiModelDoc_c* document, moSheetMetalCommon_c* feature,
                                     uoBendDData_c* record)
    : uiBendParamPage_c(templateId, document, feature, record ? record : new uoBendDData_c)
{
}

void uiBendGroupPage_c::DoDataExchange(CDataExchange* pDX)
{
    uiBendParamPage_c::DoDataExchange(pDX);
    DDX_Check(pDX, useParentRadius, m_parentRadius);
    DDX_Check(pDX, useParentAllowance, m_parentAllowance);
}

BOOL uiBendGroupPage_c::OnInitDialog()
{
    // The flags are loaded before the base call, whose UpdateData(FALSE) also sets the check
    // boxes. updateFlags comes after it because it overrides the enabling done there.
    m_parentRadius = record()->bendData().getUseParentRadius() ? 1 : 0;
    m_parentAllowance = record()->bendData().getUseParentAllowance() ? 1 : 0;
    uiBendParamPage_c::OnInitDialog();
    updateFlags();
    return TRUE;
}

void uiBendGroupPage_c::updateFlags()
{
    moCommonBendData_c& bend = record()->bendData();
    // Taken before the flags change, while it is still the allowance on display; once the parent
    // flag is cleared, the record may have none to answer with.
    moBendAllowData_c* shown = bend.getAllowanceData();
    bend.setUseParentAllowance(m_parentAllowance);
    bend.setUseParentRadius(m_parentRadius);
    if (m_parentAllowance) {
        fillAllowance();
        for (UINT id : {kindTable, tableList, kindKfactor, kfactorText, kindAllowance, allowanceValue})
            GetDlgItem(id)->EnableWindow(FALSE);
    } else {
        // A record that followed its parent has no allowance of its own yet:
        // it starts from what the controls show.
        if (!bend.getOwnAllowanceData() && shown) {
            CString name;
            const bool named = shown->getTableName(name) != 0;
            bend.setOwnAllowanceData(new moBendAllowData_c(shown->getKind(), shown->getKfactor(), shown->getAllowance(),
                                                           named ? &name : nullptr, nullptr));
        }
        for (UINT id : {kindTable, kindKfactor, kindAllowance})
            GetDlgItem(id)->EnableWindow(TRUE);
        enableByKind();
    }
    if (m_parentRadius) {
        applyAllowance(nullptr);
        // Read back after the flag is set, so the box shows the radius the record now answers with
        // instead of the typed one.
        m_radius = bend.getBendRadius();
        GetDlgItem(radiusValue)->EnableWindow(FALSE);
    } else {
        GetDlgItem(radiusValue)->EnableWindow(TRUE);
    }
}

BOOL uiBendGroupPage_c::OnCommand(UINT id)
{
    if (id == useParentRadius || id == useParentAllowance) {
        UpdateData(TRUE);
        updateFlags();
        UpdateData(FALSE);
        return TRUE;
    }
    return uiBendParamPage_c::OnCommand(id);
}

int uiBendGroupPage_c::applyPage(utStatus_c* status)
{
    if (!UpdateData(TRUE)) {
        if (status)
            status->set(smu_msg_out_of_range, utStatus_c::error);
        return 1;
    }
    // The flags must be set before the base call, because applyAllowance skips the allowance when
    // the record follows its parent.
    record()->bendData().setUseParentRadius(m_parentRadius);
    record()->bendData().setUseParentAllowance(m_parentAllowance);
    return uiBendParamPage_c::applyPage(status);
}
