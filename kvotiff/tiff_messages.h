#pragma once
// String ids of the host's resources that the TIFF add-in shows.

enum tiff_message_id : unsigned {
    TIFF_MSG_READ_FAILED = 12289,      // reading the file failed, or it is not a readable image
    TIFF_MSG_WRITE_FAILED = 12290,     // writing the file failed
    TIFF_MSG_SEEK_FAILED = 12291,      // positioning in the file failed
    TIFF_MSG_NO_AUTOMATION = 12292,    // the host's automation objects cannot be reached
    TIFF_MSG_SAVE_NO_DOCUMENT = 12293, // no active document to save from
    TIFF_MSG_NO_VIEW_IMAGE = 12294,    // the view's image could not be fetched
    TIFF_MSG_OPEN_NO_DOCUMENT = 12295, // no active document to open into
    TIFF_MSG_HAND_OVER_FAILED = 12296, // the document did not take the image
    TIFF_MSG_EXCEPTION = 12297,        // the file cannot be opened, or another failure
};
