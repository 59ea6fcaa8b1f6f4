#pragma once
// The selection of a sheet-metal feature (registered at start-up for every
// sheet-metal class): the bend-order item on a process-bends feature's
// pop-up, the guarded deletion of bends, the actions the host may run and
// the command that edits the feature's definition.

#include "uiSelection.h"

class uoSelBend_c : public uoSelBodyFeature_c {
    DECLARE_DYNCREATE(uoSelBend_c)
public:
    uoSelBend_c() = default;
    ~uoSelBend_c() override;
    int doPopup(uiBaseView_c* view, uiPopup_c* popup) override;
    int doDelete() override;
    int iSupportsAction(int action, void* context) override;
    uiEditFeatDefCmd_c* createEditDefCommand(uiModelDoc_c* document) override;
};
