<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW">
<context>
    <name>zephrola</name>
    <message>
        <source>IDS_AI_FILE</source>
        <translation>AI 檔案</translation>
    </message>
    <message>
        <source>IDS_BMP_FILE</source>
        <translation>BMP 檔案</translation>
    </message>
    <message>
        <source>IDS_BROWSER_DELETE_Q1</source>
        <translation>確定要刪除檔案[</translation>
    </message>
    <message>
        <source>IDS_BROWSER_DELETE_Q2</source>
        <translation>]嗎？</translation>
    </message>
    <message>
        <source>IDS_BROWSER_DELETE_TITLE</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>IDS_BROWSER_LOADERROR</source>
        <translation>載入失敗</translation>
    </message>
    <message>
        <source>IDS_BTN_CANCEL</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>IDS_BTN_CONFIRM</source>
        <translation>確定</translation>
    </message>
    <message>
        <source>IDS_BTN_NO</source>
        <translation>否</translation>
    </message>
    <message>
        <source>IDS_BTN_YES</source>
        <translation>是</translation>
    </message>
    <message>
        <source>IDS_BUTTON_TEXT_BGCOLOR_SWITCHING</source>
        <translation>切換背景顏色</translation>
    </message>
    <message>
        <source>IDS_CLICK_LOGIN</source>
        <translation>點擊登入</translation>
    </message>
    <message>
        <source>IDS_CUTOUT_MSG_FUNCTION_DISABLE</source>
        <translation>此功能元件需要下載。軟體執行後將根據網路情況自動下載，請稍候。</translation>
    </message>
    <message>
        <source>IDS_DDS_FILE</source>
        <translation>DDS 檔案</translation>
    </message>
    <message>
        <source>IDS_EDIT_BACK</source>
        <translation>上一張</translation>
    </message>
    <message>
        <source>IDS_EDIT_BROWSE</source>
        <translation>瀏覽</translation>
    </message>
    <message>
        <source>IDS_EDIT_CLOSE</source>
        <translation>關閉</translation>
    </message>
    <message>
        <source>IDS_EDIT_DELETE</source>
        <translation>刪除</translation>
    </message>
    <message>
        <source>IDS_EDIT_FORWARD</source>
        <translation>下一張</translation>
    </message>
    <message>
        <source>IDS_EDIT_MIN</source>
        <translation>最小化</translation>
    </message>
    <message>
        <source>IDS_EDIT_RESTORE</source>
        <translation>還原</translation>
    </message>
    <message>
        <source>IDS_EDIT_ROTATELEFT</source>
        <translation>逆時針旋轉</translation>
    </message>
    <message>
        <source>IDS_EDIT_ROTATERIGHT</source>
        <translation>順時針旋轉</translation>
    </message>
    <message>
        <source>IDS_EPS_FILE</source>
        <translation>EPS 檔案</translation>
    </message>
    <message>
        <source>IDS_FILE_OPEN</source>
        <translation>開啟</translation>
    </message>
    <message>
        <source>IDS_FILE_PRINT</source>
        <translation>列印</translation>
    </message>
    <message>
        <source>IDS_FILE_PRINTER_SETUP</source>
        <translation>列印設定</translation>
    </message>
    <message>
        <source>IDS_FILE_SAVE</source>
        <translation>儲存</translation>
    </message>
    <message>
        <source>IDS_GIF_FILE</source>
        <translation>GIF 檔案</translation>
    </message>
    <message>
        <source>IDS_HOME_EDIT</source>
        <translation>編輯</translation>
    </message>
    <message>
        <source>IDS_IMAGE_FILE</source>
        <translation>圖片檔案</translation>
    </message>
    <message>
        <source>IDS_INFO_GOTO_WEBSITE</source>
        <translation>您尚未安裝 Zephrola。是否前往官方網站下載</translation>
    </message>
    <message>
        <source>IDS_JPEG_FILE</source>
        <translation>JPEG 檔案</translation>
    </message>
    <message>
        <source>IDS_JSON_FILE</source>
        <translation>Json 檔案</translation>
    </message>
    <message>
        <source>IDS_LABEL_OPEN</source>
        <translation>展開</translation>
    </message>
    <message>
        <source>IDS_LABEL_PIXEL</source>
        <translation>像素</translation>
    </message>
    <message>
        <source>IDS_LABEL_SHRINK</source>
        <translation>收合</translation>
    </message>
    <message>
        <source>IDS_LOGIN_ACCOUNT_CHECK_TIP4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IDS_LOGIN_CHECK_LICENSE</source>
        <translation>請先閱讀並同意使用者協議。</translation>
    </message>
    <message>
        <source>IDS_LOGIN_ERROR_ACCOUNTORPWD</source>
        <translation>帳號或密碼錯誤。</translation>
    </message>
    <message>
        <source>IDS_LOGIN_ERROR_BUSINESS_LIMIT</source>
        <translation>操作過於頻繁，請稍後再試。</translation>
    </message>
    <message>
        <source>IDS_LOGIN_ERROR_EMAIL_ADDRESS</source>
        <translation>電子郵件地址錯誤。</translation>
    </message>
    <message>
        <source>IDS_LOGIN_ERROR_MOBILE_FORMAT</source>
        <translation>手機號碼格式錯誤。</translation>
    </message>
    <message>
        <source>IDS_LOGIN_ERROR_MOBILE_INVALID</source>
        <translation>手機號碼無效。</translation>
    </message>
    <message>
        <source>IDS_LOGIN_ERROR_RETRY</source>
        <translation>登入失敗，請稍後重試。</translation>
    </message>
    <message>
        <source>IDS_LOGIN_ERROR_UNKNOWN</source>
        <translation>未知錯誤。</translation>
    </message>
    <message>
        <source>IDS_LOGIN_ERROR_VERIFYCODE</source>
        <translation>驗證碼錯誤。</translation>
    </message>
    <message>
        <source>IDS_LOGIN_USE_PWD</source>
        <translation>請使用密碼登入。</translation>
    </message>
    <message>
        <source>IDS_LUMIVUE_NAME</source>
        <translation>Lumi Vue 看圖</translation>
    </message>
    <message>
        <source>IDS_MP3_FILE</source>
        <translation>MP3 檔案</translation>
    </message>
    <message>
        <source>IDS_MSGBOX_INFO_TITLE</source>
        <translation>資訊</translation>
    </message>
    <message>
        <source>IDS_MSGBOX_UPGRADE_INFO</source>
        <translation>是否立即升級？</translation>
    </message>
    <message>
        <source>IDS_MSGBOX_UPGRADE_RELEASENOTE</source>
        <translation>更新說明</translation>
    </message>
    <message>
        <source>IDS_MSGBOX_UPGRADE_TITLE</source>
        <translation>軟體升級</translation>
    </message>
    <message>
        <source>IDS_MSGBOX_UPGRADE_VERSIONNO</source>
        <translation>版本號</translation>
    </message>
    <message>
        <source>IDS_MSGBOX_WARN_TITLE</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>IDS_MSG_TOKEN_EXPIRED</source>
        <translation>登入已過期，請重新登入</translation>
    </message>
    <message>
        <source>IDS_ONLINEPHOTO_DELETE_FAILED</source>
        <translation>圖片未能刪除。</translation>
    </message>
    <message>
        <source>IDS_ONLINEPHOTO_DELETE_Q</source>
        <translation>從線上相簿刪除這張圖片？</translation>
    </message>
    <message>
        <source>IDS_ONLINEPHOTO_LIST_FAILED</source>
        <translation>無法讀取相簿。</translation>
    </message>
    <message>
        <source>IDS_ONLINEPHOTO_LOADING</source>
        <translation>正在載入…</translation>
    </message>
    <message>
        <source>IDS_ONLINEPHOTO_OPEN_FAILED</source>
        <translation>無法取得圖片。</translation>
    </message>
    <message>
        <source>IDS_ONLINEPHOTO_SAVE</source>
        <translation>儲存</translation>
    </message>
    <message>
        <source>IDS_ONLINEPHOTO_SAVED</source>
        <translation>已儲存為</translation>
    </message>
    <message>
        <source>IDS_ONLINEPHOTO_SAVE_FAILED</source>
        <translation>無法儲存圖片。</translation>
    </message>
    <message>
        <source>IDS_ONLINEPHOTO_REFRESH</source>
        <translation>重新整理</translation>
    </message>
    <message>
        <source>IDS_OPEN_FILE_FAILED</source>
        <translation>無法開啟此檔案：</translation>
    </message>
    <message>
        <source>IDS_PCX_FILE</source>
        <translation>PCX 檔案</translation>
    </message>
    <message>
        <source>IDS_PDF_FILE</source>
        <translation>PDF 檔案</translation>
    </message>
    <message>
        <source>IDS_PICTURE_LOCAL_PIC</source>
        <translation>本機圖片</translation>
    </message>
    <message>
        <source>IDS_PICTURE_MOBILE_PIC</source>
        <translation>手機圖片</translation>
    </message>
    <message>
        <source>IDS_PICTURE_ONLINE_ALBUM</source>
        <translation>線上相簿</translation>
    </message>
    <message>
        <source>IDS_PNG_FILE</source>
        <translation>PNG 檔案</translation>
    </message>
    <message>
        <source>IDS_PROGRAM_IS_RUNNING</source>
        <translation>程式已在執行，請稍後再試</translation>
    </message>
    <message>
        <source>IDS_PSD_FILE</source>
        <translation>PSD 檔案</translation>
    </message>
    <message>
        <source>IDS_RAW_FILE</source>
        <translation>RAW 檔案</translation>
    </message>
    <message>
        <source>IDS_SETUP_MSG_TITLE</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>IDS_SETUP_SELECT_IMAGE_FILE</source>
        <translation>請選擇圖片檔案</translation>
    </message>
    <message>
        <source>IDS_SVG_FILE</source>
        <translation>SVG 檔案</translation>
    </message>
    <message>
        <source>IDS_TGA_FILE</source>
        <translation>TGA 檔案</translation>
    </message>
    <message>
        <source>IDS_TIFF_FILE</source>
        <translation>TIFF 檔案</translation>
    </message>
    <message>
        <source>IDS_TRANSFER_AUTO_OPEN</source>
        <translation>自動開啟</translation>
    </message>
    <message>
        <source>IDS_WEBP_FILE</source>
        <translation>WEBP 檔案</translation>
    </message>
    <message>
        <source>IDS_ZEPHROLA_FILE</source>
        <translation>Zephrola 檔案</translation>
    </message>
    <message>
        <source>IDS_ZEPHROLA_TEMPLATE</source>
        <translation>Zephrola 範本</translation>
    </message>
    <message>
        <source>IDS_scan_code_and_upload</source>
        <translation>掃碼上傳圖片</translation>
    </message>
    <message>
        <source>IDS_transform_by_scan_code</source>
        <translation>掃碼傳圖</translation>
    </message>
    <message>
        <source>IDS_welcome_use_app</source>
        <translation>歡迎使用手機 App</translation>
    </message>
    <message>
        <source>IDS_BROWSER_TRASH_Q1</source>
        <translation>將檔案[</translation>
    </message>
    <message>
        <source>IDS_BROWSER_TRASH_Q2</source>
        <translation>]移到資源回收筒嗎？</translation>
    </message>
    <message>
        <source>IDS_BUTTON_CANCEL</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>IDS_DELETE_PERMANENTLY</source>
        <translation>直接永久刪除圖片，不移到資源回收筒</translation>
    </message>
    <message>
        <source>IDS_KEYS_HELP_TITLE</source>
        <translation>快速鍵</translation>
    </message>
    <message>
        <source>IDS_LABEL_DATE</source>
        <translation>修改日期</translation>
    </message>
    <message>
        <source>IDS_LABEL_NAME</source>
        <translation>名稱</translation>
    </message>
    <message>
        <source>IDS_LABEL_PERMISSIONS</source>
        <translation>權限</translation>
    </message>
    <message>
        <source>IDS_LABEL_SIZE</source>
        <translation>大小</translation>
    </message>
    <message>
        <source>IDS_LOGIN</source>
        <translation>登入</translation>
    </message>
    <message>
        <source>IDS_LOGIN_ACCOUNT</source>
        <translation>手機號碼或電子郵件</translation>
    </message>
    <message>
        <source>IDS_LOGIN_AGREE</source>
        <translation>我已同意使用者協議</translation>
    </message>
    <message>
        <source>IDS_LOGIN_BY_CODE</source>
        <translation>驗證碼登入</translation>
    </message>
    <message>
        <source>IDS_LOGIN_BY_PWD</source>
        <translation>密碼登入</translation>
    </message>
    <message>
        <source>IDS_LOGIN_CODE</source>
        <translation>驗證碼</translation>
    </message>
    <message>
        <source>IDS_LOGIN_PASSWORD</source>
        <translation>密碼</translation>
    </message>
    <message>
        <source>IDS_LOGIN_SEND_CODE</source>
        <translation>傳送驗證碼</translation>
    </message>
    <message>
        <source>IDS_LOGOUT</source>
        <translation>登出</translation>
    </message>
    <message>
        <source>IDS_PAGES_LOADING</source>
        <translation>正在載入頁面…</translation>
    </message>
    <message>
        <source>IDS_PRINT_ALIGNMENT</source>
        <translation>對齊</translation>
    </message>
    <message>
        <source>IDS_PRINT_COPIES</source>
        <translation>份數</translation>
    </message>
    <message>
        <source>IDS_PRINT_FILL</source>
        <translation>填滿</translation>
    </message>
    <message>
        <source>IDS_PRINT_FIT</source>
        <translation>符合</translation>
    </message>
    <message>
        <source>IDS_PRINT_FREE_SCALE</source>
        <translation>自由縮放</translation>
    </message>
    <message>
        <source>IDS_PRINT_LANDSCAPE</source>
        <translation>橫向</translation>
    </message>
    <message>
        <source>IDS_PRINT_ORIENTATION</source>
        <translation>方向</translation>
    </message>
    <message>
        <source>IDS_PRINT_PAPER</source>
        <translation>紙張</translation>
    </message>
    <message>
        <source>IDS_PRINT_PORTRAIT</source>
        <translation>直向</translation>
    </message>
    <message>
        <source>IDS_PRINT_POSITION</source>
        <translation>位置</translation>
    </message>
    <message>
        <source>IDS_PRINT_PRINTER</source>
        <translation>印表機</translation>
    </message>
    <message>
        <source>IDS_PRINT_SCALE</source>
        <translation>縮放 %</translation>
    </message>
    <message>
        <source>IDS_PRINT_TRUE_SIZE</source>
        <translation>實際尺寸</translation>
    </message>
    <message>
        <source>IDS_TRASH_FAILED</source>
        <translation>無法將檔案移到資源回收筒。</translation>
    </message>
    <message>
        <source>IDS_TURN_REENCODE_Q</source>
        <translation>此圖片無法無損旋轉。要重新編碼後儲存嗎？</translation>
    </message>
    <message>
        <source>IDS_TURN_SAVE</source>
        <translation>儲存旋轉</translation>
    </message>
    <message>
        <source>IDS_TURN_SAVE_FAILED</source>
        <translation>無法儲存圖片。</translation>
    </message>
    <message>
        <source>IDS_UNDO_DELETE</source>
        <translation>復原刪除</translation>
    </message>
    <message>
        <source>IDS_LANGUAGE</source>
        <translation>語言</translation>
    </message>
    <message>
        <source>IDS_IMAGE_INFO_TITLE</source>
        <translation>圖片資訊</translation>
    </message>
    <message>
        <source>IDS_IMAGE_INFO_NONE</source>
        <translation>目前沒有顯示圖片。</translation>
    </message>
    <message>
        <source>IDS_MY_INFO_TITLE</source>
        <translation>我的帳號</translation>
    </message>
    <message>
        <source>IDS_MY_INFO_NAME</source>
        <translation>名稱</translation>
    </message>
    <message>
        <source>IDS_MY_INFO_ACCOUNT</source>
        <translation>帳號</translation>
    </message>
    <message>
        <source>IDS_MESSAGE_TITLE</source>
        <translation>訊息</translation>
    </message>
    <message>
        <source>IDS_MESSAGE_NONE</source>
        <translation>沒有訊息</translation>
    </message>
    <message>
        <source>IDS_FOLDER_BROWSER</source>
        <translation>資料夾</translation>
    </message>
    <message>
        <source>IDS_EDIT_INFO</source>
        <translation>資訊</translation>
    </message>
</context>
<context>
    <name>CFileKinds</name>
    <message>
        <source>Images (%1);;All Files (*)</source>
        <translation>圖片 (%1);;所有檔案 (*)</translation>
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
        <translation>設定：啟用/停用自訂背景色</translation>
    </message>
    <message>
        <source>Setting: Enable/Disable Pre-reading</source>
        <translation>設定：啟用/停用預先讀取</translation>
    </message>
    <message>
        <source>Setting Scale Mode: </source>
        <translation>設定縮放模式: </translation>
    </message>
    <message>
        <source>Scale Large Image to Fit Window</source>
        <translation>大圖縮放至符合視窗</translation>
    </message>
    <message>
        <source>Keep Image Size</source>
        <translation>保持圖片原始尺寸</translation>
    </message>
    <message>
        <source>Fit Window Width</source>
        <translation>符合視窗寬度</translation>
    </message>
    <message>
        <source>Fit Window Height</source>
        <translation>符合視窗高度</translation>
    </message>
    <message>
        <source>Scale to Fit Window</source>
        <translation>縮放至符合視窗</translation>
    </message>
    <message>
        <source>Scale to Expand Window</source>
        <translation>縮放至填滿視窗</translation>
    </message>
    <message>
        <source>Setting Align Mode: </source>
        <translation>設定對齊方式: </translation>
    </message>
    <message>
        <source>Align Left Top</source>
        <translation>左上對齊</translation>
    </message>
    <message>
        <source>Align Left Center</source>
        <translation>左側置中</translation>
    </message>
    <message>
        <source>Align Left Bottom</source>
        <translation>左下對齊</translation>
    </message>
    <message>
        <source>Align Center Top</source>
        <translation>頂端置中</translation>
    </message>
    <message>
        <source>Align Center</source>
        <translation>置中</translation>
    </message>
    <message>
        <source>Align Center Bottom</source>
        <translation>底端置中</translation>
    </message>
    <message>
        <source>Align Right Top</source>
        <translation>右上對齊</translation>
    </message>
    <message>
        <source>Align Right Center</source>
        <translation>右側置中</translation>
    </message>
    <message>
        <source>Align Right Bottom</source>
        <translation>右下對齊</translation>
    </message>
    <message>
        <source>Setting Antialias Mode: </source>
        <translation>設定反鋸齒模式: </translation>
    </message>
    <message>
        <source>Using When Pictures Zoom In</source>
        <translation>放大圖片時使用</translation>
    </message>
    <message>
        <source>Always Using</source>
        <translation>一律使用</translation>
    </message>
    <message>
        <source>Never Using</source>
        <translation>永不使用</translation>
    </message>
</context>
<context>
    <name>ImageInfo</name>
    <message>
        <source>%1 B</source>
        <translation>%1 位元組</translation>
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
        <translation>正常</translation>
    </message>
    <message>
        <source>flip horizontal</source>
        <translation>水平翻轉</translation>
    </message>
    <message>
        <source>rotate 180</source>
        <translation>旋轉 180°</translation>
    </message>
    <message>
        <source>flip vertical</source>
        <translation>垂直翻轉</translation>
    </message>
    <message>
        <source>transpose</source>
        <translation>轉置</translation>
    </message>
    <message>
        <source>rotate 90 CW</source>
        <translation>順時針旋轉 90°</translation>
    </message>
    <message>
        <source>transverse</source>
        <translation>反向轉置</translation>
    </message>
    <message>
        <source>rotate 270 CW</source>
        <translation>順時針旋轉 270°</translation>
    </message>
    <message>
        <source>manual</source>
        <translation>手動</translation>
    </message>
    <message>
        <source>normal program</source>
        <translation>程式自動</translation>
    </message>
    <message>
        <source>aperture priority</source>
        <translation>光圈優先</translation>
    </message>
    <message>
        <source>shutter priority</source>
        <translation>快門優先</translation>
    </message>
    <message>
        <source>creative program (biased toward depth of field)</source>
        <translation>創意程式(偏重景深)</translation>
    </message>
    <message>
        <source>action program (biased toward fast shutter speed)</source>
        <translation>運動程式(偏重高速快門)</translation>
    </message>
    <message>
        <source>portrait mode</source>
        <translation>人像模式</translation>
    </message>
    <message>
        <source>landscape mode</source>
        <translation>風景模式</translation>
    </message>
    <message>
        <source>average</source>
        <translation>平均測光</translation>
    </message>
    <message>
        <source>center weighted average</source>
        <translation>中央重點平均測光</translation>
    </message>
    <message>
        <source>spot</source>
        <translation>點測光</translation>
    </message>
    <message>
        <source>multi-spot</source>
        <translation>多點測光</translation>
    </message>
    <message>
        <source>pattern</source>
        <translation>矩陣測光</translation>
    </message>
    <message>
        <source>partial</source>
        <translation>局部測光</translation>
    </message>
    <message>
        <source>other</source>
        <translation>其他</translation>
    </message>
    <message>
        <source>auto</source>
        <translation>自動</translation>
    </message>
    <message>
        <source>daylight</source>
        <translation>日光</translation>
    </message>
    <message>
        <source>fluorescent</source>
        <translation>螢光燈</translation>
    </message>
    <message>
        <source>tungsten (incandescent light) </source>
        <translation>鎢絲燈(白熾燈) </translation>
    </message>
    <message>
        <source>flash</source>
        <translation>閃光燈</translation>
    </message>
    <message>
        <source>fine weather</source>
        <translation>晴天</translation>
    </message>
    <message>
        <source>cloudy weather</source>
        <translation>陰天</translation>
    </message>
    <message>
        <source>shade</source>
        <translation>陰影</translation>
    </message>
    <message>
        <source>daylight fluorescent (D 5700 - 7100K)</source>
        <translation>日光色螢光燈 (D 5700 - 7100K)</translation>
    </message>
    <message>
        <source>day white fluorescent (N 4600 - 5400K)</source>
        <translation>晝白色螢光燈 (N 4600 - 5400K)</translation>
    </message>
    <message>
        <source>cool white fluorescent (W 3900 - 4500K)</source>
        <translation>冷白色螢光燈 (W 3900 - 4500K)</translation>
    </message>
    <message>
        <source>white fluorescent (WW 3200 - 3700K)</source>
        <translation>白色螢光燈 (WW 3200 - 3700K)</translation>
    </message>
    <message>
        <source>standard light A</source>
        <translation>標準光源 A</translation>
    </message>
    <message>
        <source>standard light B</source>
        <translation>標準光源 B</translation>
    </message>
    <message>
        <source>standard light C</source>
        <translation>標準光源 C</translation>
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
        <translation>ISO 攝影棚鎢絲燈</translation>
    </message>
    <message>
        <source>no flash</source>
        <translation>未閃光</translation>
    </message>
    <message>
        <source>, compulsory</source>
        <translation>, 強制</translation>
    </message>
    <message>
        <source>, auto</source>
        <translation>, 自動</translation>
    </message>
    <message>
        <source>, strobe light not detected</source>
        <translation>, 未偵測到閃光燈回光</translation>
    </message>
    <message>
        <source>, strobe light detected</source>
        <translation>, 偵測到閃光燈回光</translation>
    </message>
    <message>
        <source>, compulsory, return light not detected</source>
        <translation>, 強制, 未偵測到回光</translation>
    </message>
    <message>
        <source>, compulsory, return light detected</source>
        <translation>, 強制, 偵測到回光</translation>
    </message>
    <message>
        <source>, auto, return light not detected</source>
        <translation>, 自動, 未偵測到回光</translation>
    </message>
    <message>
        <source>, auto, return light detected</source>
        <translation>, 自動, 偵測到回光</translation>
    </message>
    <message>
        <source>, red-eye reduction mode</source>
        <translation>, 防紅眼模式</translation>
    </message>
    <message>
        <source>, red-eye reduction mode, return light not detected</source>
        <translation>, 防紅眼模式, 未偵測到回光</translation>
    </message>
    <message>
        <source>, red-eye reduction mode, return light detected</source>
        <translation>, 防紅眼模式, 偵測到回光</translation>
    </message>
    <message>
        <source>, compulsory, red-eye reduction mode</source>
        <translation>, 強制, 防紅眼模式</translation>
    </message>
    <message>
        <source>, compulsory, red-eye reduction mode, return light not detected</source>
        <translation>, 強制, 防紅眼模式, 未偵測到回光</translation>
    </message>
    <message>
        <source>, auto, red-eye reduction mode</source>
        <translation>, 自動, 防紅眼模式</translation>
    </message>
    <message>
        <source>, auto, red-eye reduction mode, return light not detected</source>
        <translation>, 自動, 防紅眼模式, 未偵測到回光</translation>
    </message>
    <message>
        <source>, auto, red-eye reduction mode, return light detected</source>
        <translation>, 自動, 防紅眼模式, 偵測到回光</translation>
    </message>
    <message>
        <source>flash fired</source>
        <translation>已閃光</translation>
    </message>
    <message>
        <source>%1 %2d %3m %4s</source>
        <translation>%1 %2°%3′%4″</translation>
    </message>
    <message>
        <source>%1 %2d %3m</source>
        <translation>%1 %2°%3′</translation>
    </message>
    <message>
        <source>North latitude</source>
        <translation>北緯</translation>
    </message>
    <message>
        <source>South latitude</source>
        <translation>南緯</translation>
    </message>
    <message>
        <source>East longitude</source>
        <translation>東經</translation>
    </message>
    <message>
        <source>West longitude</source>
        <translation>西經</translation>
    </message>
    <message>
        <source>Orientation: %1</source>
        <translation>方向：%1</translation>
    </message>
    <message>
        <source>Software: %1</source>
        <translation>軟體：%1</translation>
    </message>
    <message>
        <source>Camera make: %1</source>
        <translation>相機製造商：%1</translation>
    </message>
    <message>
        <source>Camera model: %1</source>
        <translation>相機型號：%1</translation>
    </message>
    <message>
        <source>Original date/time: %1</source>
        <translation>拍攝時間：%1</translation>
    </message>
    <message>
        <source>F-stop: f/%1</source>
        <translation>光圈值：f/%1</translation>
    </message>
    <message>
        <source>Exposure time: 1/%1 s</source>
        <translation>曝光時間：1/%1 秒</translation>
    </message>
    <message>
        <source>ISO speed: ISO-%1</source>
        <translation>感光度：ISO-%1</translation>
    </message>
    <message>
        <source>Exposure bias: %1 EV</source>
        <translation>曝光補償：%1 EV</translation>
    </message>
    <message>
        <source>Lens focal length: %1 mm</source>
        <translation>鏡頭焦距：%1 mm</translation>
    </message>
    <message>
        <source>Metering mode: %1</source>
        <translation>測光模式：%1</translation>
    </message>
    <message>
        <source>Subject distance: %1 m</source>
        <translation>主體距離：%1 公尺</translation>
    </message>
    <message>
        <source>Flash mode: %1</source>
        <translation>閃光燈：%1</translation>
    </message>
    <message>
        <source>Light source: %1</source>
        <translation>光源：%1</translation>
    </message>
    <message>
        <source>Exposure program: %1</source>
        <translation>曝光程式：%1</translation>
    </message>
    <message>
        <source>White balance: %1</source>
        <translation>白平衡：%1</translation>
    </message>
    <message>
        <source>GPS Latitude: %1</source>
        <translation>GPS 緯度：%1</translation>
    </message>
    <message>
        <source>GPS Longitude: %1</source>
        <translation>GPS 經度：%1</translation>
    </message>
    <message>
        <source>GPS Altitude: %1</source>
        <translation>GPS 海拔：%1</translation>
    </message>
    <message>
        <source>%1 m</source>
        <translation>%1 公尺</translation>
    </message>
    <message>
        <source>File name: %1</source>
        <translation>檔案名稱：%1</translation>
    </message>
    <message>
        <source>File size: %1 (%2 bytes)</source>
        <translation>檔案大小：%1 (%2 位元組)</translation>
    </message>
    <message>
        <source>Created time: %1</source>
        <translation>建立時間：%1</translation>
    </message>
    <message>
        <source>Image format: %1</source>
        <translation>圖片格式：%1</translation>
    </message>
    <message>
        <source>Image size: %1 x %2 (%3)</source>
        <translation>圖片尺寸：%1 x %2 (%3)</translation>
    </message>
    <message>
        <source>Frame count: %1</source>
        <translation>影格數：%1</translation>
    </message>
    <message>
        <source>JPEG Quality: %1</source>
        <translation>JPEG 品質：%1</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Images (%1);;All Files (*)</source>
        <translation>圖片 (%1);;所有檔案 (*)</translation>
    </message>
    <message>
        <source>Open File</source>
        <translation>開啟檔案</translation>
    </message>
</context>
<context>
    <name>CKSViewerKeys</name>
    <message>
        <source>Previous picture</source>
        <translation>上一張圖片</translation>
    </message>
    <message>
        <source>Next picture</source>
        <translation>下一張圖片</translation>
    </message>
    <message>
        <source>One row of the grid back</source>
        <translation>網格中向上一列</translation>
    </message>
    <message>
        <source>One row of the grid on</source>
        <translation>網格中向下一列</translation>
    </message>
    <message>
        <source>First picture</source>
        <translation>第一張圖片</translation>
    </message>
    <message>
        <source>Last picture</source>
        <translation>最後一張圖片</translation>
    </message>
    <message>
        <source>Zoom in</source>
        <translation>放大</translation>
    </message>
    <message>
        <source>Zoom out</source>
        <translation>縮小</translation>
    </message>
    <message>
        <source>Fit to the window</source>
        <translation>符合視窗</translation>
    </message>
    <message>
        <source>Actual size (100 %)</source>
        <translation>實際大小 (100 %)</translation>
    </message>
    <message>
        <source>Turn clockwise</source>
        <translation>順時針旋轉</translation>
    </message>
    <message>
        <source>Turn anticlockwise</source>
        <translation>逆時針旋轉</translation>
    </message>
    <message>
        <source>Save the turned picture</source>
        <translation>儲存旋轉後的圖片</translation>
    </message>
    <message>
        <source>Full screen on or off</source>
        <translation>切換全螢幕</translation>
    </message>
    <message>
        <source>Leave full screen</source>
        <translation>結束全螢幕</translation>
    </message>
    <message>
        <source>Delete the picture</source>
        <translation>刪除圖片</translation>
    </message>
    <message>
        <source>Bring back the last deleted picture</source>
        <translation>還原上次刪除的圖片</translation>
    </message>
    <message>
        <source>Open a picture</source>
        <translation>開啟圖片</translation>
    </message>
    <message>
        <source>Print</source>
        <translation>列印</translation>
    </message>
    <message>
        <source>List the folder again</source>
        <translation>重新列出資料夾</translation>
    </message>
    <message>
        <source>These keys</source>
        <translation>快速鍵說明</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>結束</translation>
    </message>
</context>
</TS>
