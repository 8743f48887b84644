<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>zephrola</name>
    <message>
        <source>IDS_AI_FILE</source>
        <translation>AI File</translation>
    </message>
    <message>
        <source>IDS_BMP_FILE</source>
        <translation>BMP File</translation>
    </message>
    <message>
        <source>IDS_BROWSER_DELETE_Q1</source>
        <translation>Are you sure to delete file[</translation>
    </message>
    <message>
        <source>IDS_BROWSER_DELETE_Q2</source>
        <translation>]?</translation>
    </message>
    <message>
        <source>IDS_BROWSER_DELETE_TITLE</source>
        <translation>Message</translation>
    </message>
    <message>
        <source>IDS_BROWSER_LOADERROR</source>
        <translation>Load error</translation>
    </message>
    <message>
        <source>IDS_BTN_CANCEL</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>IDS_BTN_CONFIRM</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>IDS_BTN_NO</source>
        <translation>No</translation>
    </message>
    <message>
        <source>IDS_BTN_YES</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>IDS_BUTTON_TEXT_BGCOLOR_SWITCHING</source>
        <translation>Switch background color.</translation>
    </message>
    <message>
        <source>IDS_CLICK_LOGIN</source>
        <translation>click login</translation>
    </message>
    <message>
        <source>IDS_CUTOUT_MSG_FUNCTION_DISABLE</source>
        <translation>This feature component needs to be downloaded.The software will be downloaded automatically according to the network condition after running.Please wait.</translation>
    </message>
    <message>
        <source>IDS_DDS_FILE</source>
        <translation>DDS File</translation>
    </message>
    <message>
        <source>IDS_EDIT_BACK</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>IDS_EDIT_BROWSE</source>
        <translation>Browse</translation>
    </message>
    <message>
        <source>IDS_EDIT_CLOSE</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>IDS_EDIT_DELETE</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>IDS_EDIT_FORWARD</source>
        <translation>Forward</translation>
    </message>
    <message>
        <source>IDS_EDIT_MIN</source>
        <translation>Min</translation>
    </message>
    <message>
        <source>IDS_EDIT_RESTORE</source>
        <translation>restore</translation>
    </message>
    <message>
        <source>IDS_EDIT_ROTATELEFT</source>
        <translation>Anticlockwise</translation>
    </message>
    <message>
        <source>IDS_EDIT_ROTATERIGHT</source>
        <translation>Clockwise</translation>
    </message>
    <message>
        <source>IDS_EPS_FILE</source>
        <translation>EPS File</translation>
    </message>
    <message>
        <source>IDS_FILE_OPEN</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>IDS_FILE_PRINT</source>
        <translation>Print</translation>
    </message>
    <message>
        <source>IDS_FILE_PRINTER_SETUP</source>
        <translation>Setup</translation>
    </message>
    <message>
        <source>IDS_FILE_SAVE</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>IDS_GIF_FILE</source>
        <translation>GIF File</translation>
    </message>
    <message>
        <source>IDS_HOME_EDIT</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>IDS_IMAGE_FILE</source>
        <translation>Image Files</translation>
    </message>
    <message>
        <source>IDS_INFO_GOTO_WEBSITE</source>
        <translation>You have not installed Zephrola.Go to the official website to download it</translation>
    </message>
    <message>
        <source>IDS_JPEG_FILE</source>
        <translation>JPEG File</translation>
    </message>
    <message>
        <source>IDS_JSON_FILE</source>
        <translation>Json File</translation>
    </message>
    <message>
        <source>IDS_LABEL_OPEN</source>
        <translation>open</translation>
    </message>
    <message>
        <source>IDS_LABEL_PIXEL</source>
        <translation>pixel</translation>
    </message>
    <message>
        <source>IDS_LABEL_SHRINK</source>
        <translation>shrink</translation>
    </message>
    <message>
        <source>IDS_LOGIN_ACCOUNT_CHECK_TIP4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IDS_LOGIN_CHECK_LICENSE</source>
        <translation>Please read and agree to the user agreement first.</translation>
    </message>
    <message>
        <source>IDS_LOGIN_ERROR_ACCOUNTORPWD</source>
        <translation>Account or password error.</translation>
    </message>
    <message>
        <source>IDS_LOGIN_ERROR_BUSINESS_LIMIT</source>
        <translation>Business limit.</translation>
    </message>
    <message>
        <source>IDS_LOGIN_ERROR_EMAIL_ADDRESS</source>
        <translation>Email address error.</translation>
    </message>
    <message>
        <source>IDS_LOGIN_ERROR_MOBILE_FORMAT</source>
        <translation>Mobile number error.</translation>
    </message>
    <message>
        <source>IDS_LOGIN_ERROR_MOBILE_INVALID</source>
        <translation>Mobile number error.</translation>
    </message>
    <message>
        <source>IDS_LOGIN_ERROR_RETRY</source>
        <translation>Login error, please retry later.</translation>
    </message>
    <message>
        <source>IDS_LOGIN_ERROR_UNKNOWN</source>
        <translation>Unknown error.</translation>
    </message>
    <message>
        <source>IDS_LOGIN_ERROR_VERIFYCODE</source>
        <translation>Verify code error.</translation>
    </message>
    <message>
        <source>IDS_LOGIN_USE_PWD</source>
        <translation>Please log in with your password.</translation>
    </message>
    <message>
        <source>IDS_LUMIVUE_NAME</source>
        <translation>Lumi Vue</translation>
    </message>
    <message>
        <source>IDS_MP3_FILE</source>
        <translation>MP3 File</translation>
    </message>
    <message>
        <source>IDS_MSGBOX_INFO_TITLE</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>IDS_MSGBOX_UPGRADE_INFO</source>
        <translation>upgrade info</translation>
    </message>
    <message>
        <source>IDS_MSGBOX_UPGRADE_RELEASENOTE</source>
        <translation>release note</translation>
    </message>
    <message>
        <source>IDS_MSGBOX_UPGRADE_TITLE</source>
        <translation>upgrade title</translation>
    </message>
    <message>
        <source>IDS_MSGBOX_UPGRADE_VERSIONNO</source>
        <translation>version no</translation>
    </message>
    <message>
        <source>IDS_MSGBOX_WARN_TITLE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IDS_MSG_TOKEN_EXPIRED</source>
        <translation>token has expired</translation>
    </message>
    <message>
        <source>IDS_ONLINEPHOTO_REFRESH</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>IDS_OPEN_FILE_FAILED</source>
        <translation>Can't open this file:</translation>
    </message>
    <message>
        <source>IDS_PCX_FILE</source>
        <translation>PCX File</translation>
    </message>
    <message>
        <source>IDS_PDF_FILE</source>
        <translation>PDF File</translation>
    </message>
    <message>
        <source>IDS_PICTURE_LOCAL_PIC</source>
        <translation>local picture</translation>
    </message>
    <message>
        <source>IDS_PICTURE_ONLINE_ALBUM</source>
        <translation>online album</translation>
    </message>
    <message>
        <source>IDS_PNG_FILE</source>
        <translation>PNG File</translation>
    </message>
    <message>
        <source>IDS_PROGRAM_IS_RUNNING</source>
        <translation>The program is already running. Please try again later</translation>
    </message>
    <message>
        <source>IDS_PSD_FILE</source>
        <translation>PSD File</translation>
    </message>
    <message>
        <source>IDS_RAW_FILE</source>
        <translation>RAW File</translation>
    </message>
    <message>
        <source>IDS_SETUP_MSG_TITLE</source>
        <translation>Message</translation>
    </message>
    <message>
        <source>IDS_SETUP_SELECT_IMAGE_FILE</source>
        <translation>Please choose an image file</translation>
    </message>
    <message>
        <source>IDS_SVG_FILE</source>
        <translation>SVG File</translation>
    </message>
    <message>
        <source>IDS_TGA_FILE</source>
        <translation>TGA File</translation>
    </message>
    <message>
        <source>IDS_TIFF_FILE</source>
        <translation>TIFF File</translation>
    </message>
    <message>
        <source>IDS_TRANSFER_AUTO_OPEN</source>
        <translation>auto open</translation>
    </message>
    <message>
        <source>IDS_WEBP_FILE</source>
        <translation>WEBP File</translation>
    </message>
    <message>
        <source>IDS_ZEPHROLA_FILE</source>
        <translation>Zephrola File</translation>
    </message>
    <message>
        <source>IDS_ZEPHROLA_TEMPLATE</source>
        <translation>Zephrola Templete</translation>
    </message>
    <message>
        <source>IDS_scan_code_and_upload</source>
        <translation>scan code and upload</translation>
    </message>
    <message>
        <source>IDS_transform_by_scan_code</source>
        <translation>transform by scan code</translation>
    </message>
    <message>
        <source>IDS_welcome_use_app</source>
        <translation>welcome use app</translation>
    </message>
</context>
</TS>
