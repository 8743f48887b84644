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
    <message>
        <source>IDS_BROWSER_TRASH_Q1</source>
        <translation>Move file[</translation>
    </message>
    <message>
        <source>IDS_BROWSER_TRASH_Q2</source>
        <translation>] to the trash?</translation>
    </message>
    <message>
        <source>IDS_BUTTON_CANCEL</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>IDS_DELETE_PERMANENTLY</source>
        <translation>Delete pictures for good instead of moving them to the trash</translation>
    </message>
    <message>
        <source>IDS_KEYS_HELP_TITLE</source>
        <translation>Keys</translation>
    </message>
    <message>
        <source>IDS_LABEL_DATE</source>
        <translation>Date Modified</translation>
    </message>
    <message>
        <source>IDS_LABEL_NAME</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>IDS_LABEL_PERMISSIONS</source>
        <translation>Permissions</translation>
    </message>
    <message>
        <source>IDS_LABEL_SIZE</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>IDS_LOGIN</source>
        <translation>Log in</translation>
    </message>
    <message>
        <source>IDS_LOGIN_ACCOUNT</source>
        <translation>Mobile number or e-mail</translation>
    </message>
    <message>
        <source>IDS_LOGIN_AGREE</source>
        <translation>I agree to the user agreement</translation>
    </message>
    <message>
        <source>IDS_LOGIN_BY_CODE</source>
        <translation>Code login</translation>
    </message>
    <message>
        <source>IDS_LOGIN_BY_PWD</source>
        <translation>Password login</translation>
    </message>
    <message>
        <source>IDS_LOGIN_CODE</source>
        <translation>Code</translation>
    </message>
    <message>
        <source>IDS_LOGIN_PASSWORD</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>IDS_LOGIN_SEND_CODE</source>
        <translation>Send code</translation>
    </message>
    <message>
        <source>IDS_LOGOUT</source>
        <translation>Log out</translation>
    </message>
    <message>
        <source>IDS_PAGES_LOADING</source>
        <translation>Loading pages…</translation>
    </message>
    <message>
        <source>IDS_PRINT_ALIGNMENT</source>
        <translation>Alignment</translation>
    </message>
    <message>
        <source>IDS_PRINT_COPIES</source>
        <translation>Copies</translation>
    </message>
    <message>
        <source>IDS_PRINT_FILL</source>
        <translation>Fill</translation>
    </message>
    <message>
        <source>IDS_PRINT_FIT</source>
        <translation>Fit</translation>
    </message>
    <message>
        <source>IDS_PRINT_FREE_SCALE</source>
        <translation>Free scale</translation>
    </message>
    <message>
        <source>IDS_PRINT_LANDSCAPE</source>
        <translation>Landscape</translation>
    </message>
    <message>
        <source>IDS_PRINT_ORIENTATION</source>
        <translation>Orientation</translation>
    </message>
    <message>
        <source>IDS_PRINT_PAPER</source>
        <translation>Paper</translation>
    </message>
    <message>
        <source>IDS_PRINT_PORTRAIT</source>
        <translation>Portrait</translation>
    </message>
    <message>
        <source>IDS_PRINT_POSITION</source>
        <translation>Position</translation>
    </message>
    <message>
        <source>IDS_PRINT_PRINTER</source>
        <translation>Printer</translation>
    </message>
    <message>
        <source>IDS_PRINT_SCALE</source>
        <translation>Scale %</translation>
    </message>
    <message>
        <source>IDS_PRINT_TRUE_SIZE</source>
        <translation>True size</translation>
    </message>
    <message>
        <source>IDS_TRASH_FAILED</source>
        <translation>The file could not be moved to the trash.</translation>
    </message>
    <message>
        <source>IDS_TURN_REENCODE_Q</source>
        <translation>This picture cannot be turned without loss. Save it encoded again?</translation>
    </message>
    <message>
        <source>IDS_TURN_SAVE</source>
        <translation>Save turn</translation>
    </message>
    <message>
        <source>IDS_TURN_SAVE_FAILED</source>
        <translation>The picture could not be saved.</translation>
    </message>
    <message>
        <source>IDS_UNDO_DELETE</source>
        <translation>Undo delete</translation>
    </message>
    <message>
        <source>IDS_LANGUAGE</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>IDS_IMAGE_INFO_TITLE</source>
        <translation>Picture information</translation>
    </message>
    <message>
        <source>IDS_IMAGE_INFO_NONE</source>
        <translation>No picture is shown.</translation>
    </message>
    <message>
        <source>IDS_MY_INFO_TITLE</source>
        <translation>My account</translation>
    </message>
    <message>
        <source>IDS_MY_INFO_NAME</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>IDS_MY_INFO_ACCOUNT</source>
        <translation>Account</translation>
    </message>
    <message>
        <source>IDS_MESSAGE_TITLE</source>
        <translation>Messages</translation>
    </message>
    <message>
        <source>IDS_MESSAGE_NONE</source>
        <translation>No messages</translation>
    </message>
    <message>
        <source>IDS_FOLDER_BROWSER</source>
        <translation>Folders</translation>
    </message>
    <message>
        <source>IDS_EDIT_INFO</source>
        <translation>Information</translation>
    </message>
</context>
<context>
    <name>CFileKinds</name>
    <message>
        <source>Images (%1);;All Files (*)</source>
        <translation>Images (%1);;All Files (*)</translation>
    </message>
</context>
<context>
    <name>CKSMainWindow</name>
    <message>
        <source>%1*%2</source>
        <translation>%1*%2</translation>
    </message>
</context>
<context>
    <name>Config</name>
    <message>
        <source>Setting: Enable/Disable Custom Background Color</source>
        <translation>Setting: Enable/Disable Custom Background Color</translation>
    </message>
    <message>
        <source>Setting: Enable/Disable Pre-reading</source>
        <translation>Setting: Enable/Disable Pre-reading</translation>
    </message>
    <message>
        <source>Setting Scale Mode: </source>
        <translation>Setting Scale Mode: </translation>
    </message>
    <message>
        <source>Scale Large Image to Fit Window</source>
        <translation>Scale Large Image to Fit Window</translation>
    </message>
    <message>
        <source>Keep Image Size</source>
        <translation>Keep Image Size</translation>
    </message>
    <message>
        <source>Fit Window Width</source>
        <translation>Fit Window Width</translation>
    </message>
    <message>
        <source>Fit Window Height</source>
        <translation>Fit Window Height</translation>
    </message>
    <message>
        <source>Scale to Fit Window</source>
        <translation>Scale to Fit Window</translation>
    </message>
    <message>
        <source>Scale to Expand Window</source>
        <translation>Scale to Expand Window</translation>
    </message>
    <message>
        <source>Setting Align Mode: </source>
        <translation>Setting Align Mode: </translation>
    </message>
    <message>
        <source>Align Left Top</source>
        <translation>Align Left Top</translation>
    </message>
    <message>
        <source>Align Left Center</source>
        <translation>Align Left Center</translation>
    </message>
    <message>
        <source>Align Left Bottom</source>
        <translation>Align Left Bottom</translation>
    </message>
    <message>
        <source>Align Center Top</source>
        <translation>Align Center Top</translation>
    </message>
    <message>
        <source>Align Center</source>
        <translation>Align Center</translation>
    </message>
    <message>
        <source>Align Center Bottom</source>
        <translation>Align Center Bottom</translation>
    </message>
    <message>
        <source>Align Right Top</source>
        <translation>Align Right Top</translation>
    </message>
    <message>
        <source>Align Right Center</source>
        <translation>Align Right Center</translation>
    </message>
    <message>
        <source>Align Right Bottom</source>
        <translation>Align Right Bottom</translation>
    </message>
    <message>
        <source>Setting Antialias Mode: </source>
        <translation>Setting Antialias Mode: </translation>
    </message>
    <message>
        <source>Using When Pictures Zoom In</source>
        <translation>Using When Pictures Zoom In</translation>
    </message>
    <message>
        <source>Always Using</source>
        <translation>Always Using</translation>
    </message>
    <message>
        <source>Never Using</source>
        <translation>Never Using</translation>
    </message>
</context>
<context>
    <name>ImageInfo</name>
    <message>
        <source>%1 B</source>
        <translation>%1 B</translation>
    </message>
    <message>
        <source>%1 KB</source>
        <translation>%1 KB</translation>
    </message>
    <message>
        <source>%1 MB</source>
        <translation>%1 MB</translation>
    </message>
    <message>
        <source>%1 GB</source>
        <translation>%1 GB</translation>
    </message>
    <message>
        <source>normal</source>
        <translation>normal</translation>
    </message>
    <message>
        <source>flip horizontal</source>
        <translation>flip horizontal</translation>
    </message>
    <message>
        <source>rotate 180</source>
        <translation>rotate 180</translation>
    </message>
    <message>
        <source>flip vertical</source>
        <translation>flip vertical</translation>
    </message>
    <message>
        <source>transpose</source>
        <translation>transpose</translation>
    </message>
    <message>
        <source>rotate 90 CW</source>
        <translation>rotate 90 CW</translation>
    </message>
    <message>
        <source>transverse</source>
        <translation>transverse</translation>
    </message>
    <message>
        <source>rotate 270 CW</source>
        <translation>rotate 270 CW</translation>
    </message>
    <message>
        <source>manual</source>
        <translation>manual</translation>
    </message>
    <message>
        <source>normal program</source>
        <translation>normal program</translation>
    </message>
    <message>
        <source>aperture priority</source>
        <translation>aperture priority</translation>
    </message>
    <message>
        <source>shutter priority</source>
        <translation>shutter priority</translation>
    </message>
    <message>
        <source>creative program (biased toward depth of field)</source>
        <translation>creative program (biased toward depth of field)</translation>
    </message>
    <message>
        <source>action program (biased toward fast shutter speed)</source>
        <translation>action program (biased toward fast shutter speed)</translation>
    </message>
    <message>
        <source>portrait mode</source>
        <translation>portrait mode</translation>
    </message>
    <message>
        <source>landscape mode</source>
        <translation>landscape mode</translation>
    </message>
    <message>
        <source>average</source>
        <translation>average</translation>
    </message>
    <message>
        <source>center weighted average</source>
        <translation>center weighted average</translation>
    </message>
    <message>
        <source>spot</source>
        <translation>spot</translation>
    </message>
    <message>
        <source>multi-spot</source>
        <translation>multi-spot</translation>
    </message>
    <message>
        <source>pattern</source>
        <translation>pattern</translation>
    </message>
    <message>
        <source>partial</source>
        <translation>partial</translation>
    </message>
    <message>
        <source>other</source>
        <translation>other</translation>
    </message>
    <message>
        <source>auto</source>
        <translation>auto</translation>
    </message>
    <message>
        <source>daylight</source>
        <translation>daylight</translation>
    </message>
    <message>
        <source>fluorescent</source>
        <translation>fluorescent</translation>
    </message>
    <message>
        <source>tungsten (incandescent light) </source>
        <translation>tungsten (incandescent light) </translation>
    </message>
    <message>
        <source>flash</source>
        <translation>flash</translation>
    </message>
    <message>
        <source>fine weather</source>
        <translation>fine weather</translation>
    </message>
    <message>
        <source>cloudy weather</source>
        <translation>cloudy weather</translation>
    </message>
    <message>
        <source>shade</source>
        <translation>shade</translation>
    </message>
    <message>
        <source>daylight fluorescent (D 5700 - 7100K)</source>
        <translation>daylight fluorescent (D 5700 - 7100K)</translation>
    </message>
    <message>
        <source>day white fluorescent (N 4600 - 5400K)</source>
        <translation>day white fluorescent (N 4600 - 5400K)</translation>
    </message>
    <message>
        <source>cool white fluorescent (W 3900 - 4500K)</source>
        <translation>cool white fluorescent (W 3900 - 4500K)</translation>
    </message>
    <message>
        <source>white fluorescent (WW 3200 - 3700K)</source>
        <translation>white fluorescent (WW 3200 - 3700K)</translation>
    </message>
    <message>
        <source>standard light A</source>
        <translation>standard light A</translation>
    </message>
    <message>
        <source>standard light B</source>
        <translation>standard light B</translation>
    </message>
    <message>
        <source>standard light C</source>
        <translation>standard light C</translation>
    </message>
    <message>
        <source>D55</source>
        <translation>D55</translation>
    </message>
    <message>
        <source>D65</source>
        <translation>D65</translation>
    </message>
    <message>
        <source>D75</source>
        <translation>D75</translation>
    </message>
    <message>
        <source>D50</source>
        <translation>D50</translation>
    </message>
    <message>
        <source>ISO studio tungsten</source>
        <translation>ISO studio tungsten</translation>
    </message>
    <message>
        <source>no flash</source>
        <translation>no flash</translation>
    </message>
    <message>
        <source>, compulsory</source>
        <translation>, compulsory</translation>
    </message>
    <message>
        <source>, auto</source>
        <translation>, auto</translation>
    </message>
    <message>
        <source>, strobe light not detected</source>
        <translation>, strobe light not detected</translation>
    </message>
    <message>
        <source>, strobe light detected</source>
        <translation>, strobe light detected</translation>
    </message>
    <message>
        <source>, compulsory, return light not detected</source>
        <translation>, compulsory, return light not detected</translation>
    </message>
    <message>
        <source>, compulsory, return light detected</source>
        <translation>, compulsory, return light detected</translation>
    </message>
    <message>
        <source>, auto, return light not detected</source>
        <translation>, auto, return light not detected</translation>
    </message>
    <message>
        <source>, auto, return light detected</source>
        <translation>, auto, return light detected</translation>
    </message>
    <message>
        <source>, red-eye reduction mode</source>
        <translation>, red-eye reduction mode</translation>
    </message>
    <message>
        <source>, red-eye reduction mode, return light not detected</source>
        <translation>, red-eye reduction mode, return light not detected</translation>
    </message>
    <message>
        <source>, red-eye reduction mode, return light detected</source>
        <translation>, red-eye reduction mode, return light detected</translation>
    </message>
    <message>
        <source>, compulsory, red-eye reduction mode</source>
        <translation>, compulsory, red-eye reduction mode</translation>
    </message>
    <message>
        <source>, compulsory, red-eye reduction mode, return light not detected</source>
        <translation>, compulsory, red-eye reduction mode, return light not detected</translation>
    </message>
    <message>
        <source>, auto, red-eye reduction mode</source>
        <translation>, auto, red-eye reduction mode</translation>
    </message>
    <message>
        <source>, auto, red-eye reduction mode, return light not detected</source>
        <translation>, auto, red-eye reduction mode, return light not detected</translation>
    </message>
    <message>
        <source>, auto, red-eye reduction mode, return light detected</source>
        <translation>, auto, red-eye reduction mode, return light detected</translation>
    </message>
    <message>
        <source>flash fired</source>
        <translation>flash fired</translation>
    </message>
    <message>
        <source>%1 %2d %3m %4s</source>
        <translation>%1 %2d %3m %4s</translation>
    </message>
    <message>
        <source>%1 %2d %3m</source>
        <translation>%1 %2d %3m</translation>
    </message>
    <message>
        <source>North latitude</source>
        <translation>North latitude</translation>
    </message>
    <message>
        <source>South latitude</source>
        <translation>South latitude</translation>
    </message>
    <message>
        <source>East longitude</source>
        <translation>East longitude</translation>
    </message>
    <message>
        <source>West longitude</source>
        <translation>West longitude</translation>
    </message>
    <message>
        <source>Orientation: %1</source>
        <translation>Orientation: %1</translation>
    </message>
    <message>
        <source>Software: %1</source>
        <translation>Software: %1</translation>
    </message>
    <message>
        <source>Camera make: %1</source>
        <translation>Camera make: %1</translation>
    </message>
    <message>
        <source>Camera model: %1</source>
        <translation>Camera model: %1</translation>
    </message>
    <message>
        <source>Original date/time: %1</source>
        <translation>Original date/time: %1</translation>
    </message>
    <message>
        <source>F-stop: f/%1</source>
        <translation>F-stop: f/%1</translation>
    </message>
    <message>
        <source>Exposure time: 1/%1 s</source>
        <translation>Exposure time: 1/%1 s</translation>
    </message>
    <message>
        <source>ISO speed: ISO-%1</source>
        <translation>ISO speed: ISO-%1</translation>
    </message>
    <message>
        <source>Exposure bias: %1 EV</source>
        <translation>Exposure bias: %1 EV</translation>
    </message>
    <message>
        <source>Lens focal length: %1 mm</source>
        <translation>Lens focal length: %1 mm</translation>
    </message>
    <message>
        <source>Metering mode: %1</source>
        <translation>Metering mode: %1</translation>
    </message>
    <message>
        <source>Subject distance: %1 m</source>
        <translation>Subject distance: %1 m</translation>
    </message>
    <message>
        <source>Flash mode: %1</source>
        <translation>Flash mode: %1</translation>
    </message>
    <message>
        <source>Light source: %1</source>
        <translation>Light source: %1</translation>
    </message>
    <message>
        <source>Exposure program: %1</source>
        <translation>Exposure program: %1</translation>
    </message>
    <message>
        <source>White balance: %1</source>
        <translation>White balance: %1</translation>
    </message>
    <message>
        <source>GPS Latitude: %1</source>
        <translation>GPS Latitude: %1</translation>
    </message>
    <message>
        <source>GPS Longitude: %1</source>
        <translation>GPS Longitude: %1</translation>
    </message>
    <message>
        <source>GPS Altitude: %1</source>
        <translation>GPS Altitude: %1</translation>
    </message>
    <message>
        <source>%1 m</source>
        <translation>%1 m</translation>
    </message>
    <message>
        <source>File name: %1</source>
        <translation>File name: %1</translation>
    </message>
    <message>
        <source>File size: %1 (%2 bytes)</source>
        <translation>File size: %1 (%2 bytes)</translation>
    </message>
    <message>
        <source>Created time: %1</source>
        <translation>Created time: %1</translation>
    </message>
    <message>
        <source>Image format: %1</source>
        <translation>Image format: %1</translation>
    </message>
    <message>
        <source>Image size: %1 x %2 (%3)</source>
        <translation>Image size: %1 x %2 (%3)</translation>
    </message>
    <message>
        <source>Frame count: %1</source>
        <translation>Frame count: %1</translation>
    </message>
    <message>
        <source>JPEG Quality: %1</source>
        <translation>JPEG Quality: %1</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Images (%1);;All Files (*)</source>
        <translation>Images (%1);;All Files (*)</translation>
    </message>
    <message>
        <source>Open File</source>
        <translation>Open File</translation>
    </message>
</context>
<context>
    <name>CKSViewerKeys</name>
    <message>
        <source>Previous picture</source>
        <translation>Previous picture</translation>
    </message>
    <message>
        <source>Next picture</source>
        <translation>Next picture</translation>
    </message>
    <message>
        <source>One row of the grid back</source>
        <translation>One row of the grid back</translation>
    </message>
    <message>
        <source>One row of the grid on</source>
        <translation>One row of the grid on</translation>
    </message>
    <message>
        <source>First picture</source>
        <translation>First picture</translation>
    </message>
    <message>
        <source>Last picture</source>
        <translation>Last picture</translation>
    </message>
    <message>
        <source>Zoom in</source>
        <translation>Zoom in</translation>
    </message>
    <message>
        <source>Zoom out</source>
        <translation>Zoom out</translation>
    </message>
    <message>
        <source>Fit to the window</source>
        <translation>Fit to the window</translation>
    </message>
    <message>
        <source>Actual size (100 %)</source>
        <translation>Actual size (100 %)</translation>
    </message>
    <message>
        <source>Turn clockwise</source>
        <translation>Turn clockwise</translation>
    </message>
    <message>
        <source>Turn anticlockwise</source>
        <translation>Turn anticlockwise</translation>
    </message>
    <message>
        <source>Save the turned picture</source>
        <translation>Save the turned picture</translation>
    </message>
    <message>
        <source>Full screen on or off</source>
        <translation>Full screen on or off</translation>
    </message>
    <message>
        <source>Leave full screen</source>
        <translation>Leave full screen</translation>
    </message>
    <message>
        <source>Delete the picture</source>
        <translation>Delete the picture</translation>
    </message>
    <message>
        <source>Bring back the last deleted picture</source>
        <translation>Bring back the last deleted picture</translation>
    </message>
    <message>
        <source>Open a picture</source>
        <translation>Open a picture</translation>
    </message>
    <message>
        <source>Print</source>
        <translation>Print</translation>
    </message>
    <message>
        <source>List the folder again</source>
        <translation>List the folder again</translation>
    </message>
    <message>
        <source>These keys</source>
        <translation>These keys</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Quit</translation>
    </message>
</context>
</TS>
