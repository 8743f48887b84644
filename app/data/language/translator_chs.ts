<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>zephrola</name>
    <message>
        <source>IDS_AI_FILE</source>
        <translation>AI 文件</translation>
    </message>
    <message>
        <source>IDS_BMP_FILE</source>
        <translation>BMP 文件</translation>
    </message>
    <message>
        <source>IDS_BROWSER_DELETE_Q1</source>
        <translation>确定要删除文件[</translation>
    </message>
    <message>
        <source>IDS_BROWSER_DELETE_Q2</source>
        <translation>]吗？</translation>
    </message>
    <message>
        <source>IDS_BROWSER_DELETE_TITLE</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>IDS_BROWSER_LOADERROR</source>
        <translation>加载失败</translation>
    </message>
    <message>
        <source>IDS_BTN_CANCEL</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>IDS_BTN_CONFIRM</source>
        <translation>确定</translation>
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
        <translation>切换背景颜色</translation>
    </message>
    <message>
        <source>IDS_CLICK_LOGIN</source>
        <translation>点击登录</translation>
    </message>
    <message>
        <source>IDS_CUTOUT_MSG_FUNCTION_DISABLE</source>
        <translation>此功能组件需要下载。软件运行后将根据网络情况自动下载，请稍候。</translation>
    </message>
    <message>
        <source>IDS_DDS_FILE</source>
        <translation>DDS 文件</translation>
    </message>
    <message>
        <source>IDS_EDIT_BACK</source>
        <translation>上一张</translation>
    </message>
    <message>
        <source>IDS_EDIT_BROWSE</source>
        <translation>浏览</translation>
    </message>
    <message>
        <source>IDS_EDIT_CLOSE</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>IDS_EDIT_DELETE</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>IDS_EDIT_FORWARD</source>
        <translation>下一张</translation>
    </message>
    <message>
        <source>IDS_EDIT_MIN</source>
        <translation>最小化</translation>
    </message>
    <message>
        <source>IDS_EDIT_RESTORE</source>
        <translation>还原</translation>
    </message>
    <message>
        <source>IDS_EDIT_ROTATELEFT</source>
        <translation>逆时针旋转</translation>
    </message>
    <message>
        <source>IDS_EDIT_ROTATERIGHT</source>
        <translation>顺时针旋转</translation>
    </message>
    <message>
        <source>IDS_EPS_FILE</source>
        <translation>EPS 文件</translation>
    </message>
    <message>
        <source>IDS_FILE_OPEN</source>
        <translation>打开</translation>
    </message>
    <message>
        <source>IDS_FILE_PRINT</source>
        <translation>打印</translation>
    </message>
    <message>
        <source>IDS_FILE_PRINTER_SETUP</source>
        <translation>打印设置</translation>
    </message>
    <message>
        <source>IDS_FILE_SAVE</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>IDS_GIF_FILE</source>
        <translation>GIF 文件</translation>
    </message>
    <message>
        <source>IDS_HOME_EDIT</source>
        <translation>编辑</translation>
    </message>
    <message>
        <source>IDS_IMAGE_FILE</source>
        <translation>图片文件</translation>
    </message>
    <message>
        <source>IDS_INFO_GOTO_WEBSITE</source>
        <translation>您尚未安装 Zephrola。是否前往官方网站下载</translation>
    </message>
    <message>
        <source>IDS_JPEG_FILE</source>
        <translation>JPEG 文件</translation>
    </message>
    <message>
        <source>IDS_JSON_FILE</source>
        <translation>Json 文件</translation>
    </message>
    <message>
        <source>IDS_LABEL_OPEN</source>
        <translation>展开</translation>
    </message>
    <message>
        <source>IDS_LABEL_PIXEL</source>
        <translation>像素</translation>
    </message>
    <message>
        <source>IDS_LABEL_SHRINK</source>
        <translation>收起</translation>
    </message>
    <message>
        <source>IDS_LOGIN_ACCOUNT_CHECK_TIP4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IDS_LOGIN_CHECK_LICENSE</source>
        <translation>请先阅读并同意用户协议。</translation>
    </message>
    <message>
        <source>IDS_LOGIN_ERROR_ACCOUNTORPWD</source>
        <translation>账号或密码错误。</translation>
    </message>
    <message>
        <source>IDS_LOGIN_ERROR_BUSINESS_LIMIT</source>
        <translation>操作过于频繁，请稍后再试。</translation>
    </message>
    <message>
        <source>IDS_LOGIN_ERROR_EMAIL_ADDRESS</source>
        <translation>邮箱地址错误。</translation>
    </message>
    <message>
        <source>IDS_LOGIN_ERROR_MOBILE_FORMAT</source>
        <translation>手机号码格式错误。</translation>
    </message>
    <message>
        <source>IDS_LOGIN_ERROR_MOBILE_INVALID</source>
        <translation>手机号码无效。</translation>
    </message>
    <message>
        <source>IDS_LOGIN_ERROR_RETRY</source>
        <translation>登录失败，请稍后重试。</translation>
    </message>
    <message>
        <source>IDS_LOGIN_ERROR_UNKNOWN</source>
        <translation>未知错误。</translation>
    </message>
    <message>
        <source>IDS_LOGIN_ERROR_VERIFYCODE</source>
        <translation>验证码错误。</translation>
    </message>
    <message>
        <source>IDS_LOGIN_USE_PWD</source>
        <translation>请使用密码登录。</translation>
    </message>
    <message>
        <source>IDS_LUMIVUE_NAME</source>
        <translation>Lumi Vue 看图</translation>
    </message>
    <message>
        <source>IDS_MP3_FILE</source>
        <translation>MP3 文件</translation>
    </message>
    <message>
        <source>IDS_MSGBOX_INFO_TITLE</source>
        <translation>信息</translation>
    </message>
    <message>
        <source>IDS_MSGBOX_UPGRADE_INFO</source>
        <translation>是否立即升级？</translation>
    </message>
    <message>
        <source>IDS_MSGBOX_UPGRADE_RELEASENOTE</source>
        <translation>更新说明</translation>
    </message>
    <message>
        <source>IDS_MSGBOX_UPGRADE_TITLE</source>
        <translation>软件升级</translation>
    </message>
    <message>
        <source>IDS_MSGBOX_UPGRADE_VERSIONNO</source>
        <translation>版本号</translation>
    </message>
    <message>
        <source>IDS_MSGBOX_WARN_TITLE</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>IDS_MSG_TOKEN_EXPIRED</source>
        <translation>登录已过期，请重新登录</translation>
    </message>
    <message>
        <source>IDS_ONLINEPHOTO_DELETE_FAILED</source>
        <translation>图片未能删除。</translation>
    </message>
    <message>
        <source>IDS_ONLINEPHOTO_DELETE_Q</source>
        <translation>从在线相册删除这张图片？</translation>
    </message>
    <message>
        <source>IDS_ONLINEPHOTO_LIST_FAILED</source>
        <translation>无法读取相册。</translation>
    </message>
    <message>
        <source>IDS_ONLINEPHOTO_LOADING</source>
        <translation>正在加载…</translation>
    </message>
    <message>
        <source>IDS_ONLINEPHOTO_OPEN_FAILED</source>
        <translation>无法获取图片。</translation>
    </message>
    <message>
        <source>IDS_ONLINEPHOTO_SAVE</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>IDS_ONLINEPHOTO_SAVED</source>
        <translation>已保存为</translation>
    </message>
    <message>
        <source>IDS_ONLINEPHOTO_SAVE_FAILED</source>
        <translation>无法保存图片。</translation>
    </message>
    <message>
        <source>IDS_ONLINEPHOTO_REFRESH</source>
        <translation>刷新</translation>
    </message>
    <message>
        <source>IDS_OPEN_FILE_FAILED</source>
        <translation>无法打开此文件：</translation>
    </message>
    <message>
        <source>IDS_PCX_FILE</source>
        <translation>PCX 文件</translation>
    </message>
    <message>
        <source>IDS_PDF_FILE</source>
        <translation>PDF 文件</translation>
    </message>
    <message>
        <source>IDS_PICTURE_LOCAL_PIC</source>
        <translation>本地图片</translation>
    </message>
    <message>
        <source>IDS_PICTURE_MOBILE_PIC</source>
        <translation>手机图片</translation>
    </message>
    <message>
        <source>IDS_PICTURE_ONLINE_ALBUM</source>
        <translation>在线相册</translation>
    </message>
    <message>
        <source>IDS_PNG_FILE</source>
        <translation>PNG 文件</translation>
    </message>
    <message>
        <source>IDS_PROGRAM_IS_RUNNING</source>
        <translation>程序已在运行，请稍后再试</translation>
    </message>
    <message>
        <source>IDS_PSD_FILE</source>
        <translation>PSD 文件</translation>
    </message>
    <message>
        <source>IDS_RAW_FILE</source>
        <translation>RAW 文件</translation>
    </message>
    <message>
        <source>IDS_SETUP_MSG_TITLE</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>IDS_SETUP_SELECT_IMAGE_FILE</source>
        <translation>请选择图片文件</translation>
    </message>
    <message>
        <source>IDS_SVG_FILE</source>
        <translation>SVG 文件</translation>
    </message>
    <message>
        <source>IDS_TGA_FILE</source>
        <translation>TGA 文件</translation>
    </message>
    <message>
        <source>IDS_TIFF_FILE</source>
        <translation>TIFF 文件</translation>
    </message>
    <message>
        <source>IDS_TRANSFER_AUTO_OPEN</source>
        <translation>自动打开</translation>
    </message>
    <message>
        <source>IDS_WEBP_FILE</source>
        <translation>WEBP 文件</translation>
    </message>
    <message>
        <source>IDS_ZEPHROLA_FILE</source>
        <translation>Zephrola 文件</translation>
    </message>
    <message>
        <source>IDS_ZEPHROLA_TEMPLATE</source>
        <translation>Zephrola 模板</translation>
    </message>
    <message>
        <source>IDS_scan_code_and_upload</source>
        <translation>扫码上传图片</translation>
    </message>
    <message>
        <source>IDS_transform_by_scan_code</source>
        <translation>扫码传图</translation>
    </message>
    <message>
        <source>IDS_welcome_use_app</source>
        <translation>欢迎使用手机 App</translation>
    </message>
    <message>
        <source>IDS_BROWSER_TRASH_Q1</source>
        <translation>将文件[</translation>
    </message>
    <message>
        <source>IDS_BROWSER_TRASH_Q2</source>
        <translation>]移到回收站吗？</translation>
    </message>
    <message>
        <source>IDS_BUTTON_CANCEL</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>IDS_DELETE_PERMANENTLY</source>
        <translation>直接永久删除图片，不移到回收站</translation>
    </message>
    <message>
        <source>IDS_KEYS_HELP_TITLE</source>
        <translation>快捷键</translation>
    </message>
    <message>
        <source>IDS_LABEL_DATE</source>
        <translation>修改日期</translation>
    </message>
    <message>
        <source>IDS_LABEL_NAME</source>
        <translation>名称</translation>
    </message>
    <message>
        <source>IDS_LABEL_PERMISSIONS</source>
        <translation>权限</translation>
    </message>
    <message>
        <source>IDS_LABEL_SIZE</source>
        <translation>大小</translation>
    </message>
    <message>
        <source>IDS_LOGIN</source>
        <translation>登录</translation>
    </message>
    <message>
        <source>IDS_LOGIN_ACCOUNT</source>
        <translation>手机号或邮箱</translation>
    </message>
    <message>
        <source>IDS_LOGIN_AGREE</source>
        <translation>我已同意用户协议</translation>
    </message>
    <message>
        <source>IDS_LOGIN_BY_CODE</source>
        <translation>验证码登录</translation>
    </message>
    <message>
        <source>IDS_LOGIN_BY_PWD</source>
        <translation>密码登录</translation>
    </message>
    <message>
        <source>IDS_LOGIN_CODE</source>
        <translation>验证码</translation>
    </message>
    <message>
        <source>IDS_LOGIN_PASSWORD</source>
        <translation>密码</translation>
    </message>
    <message>
        <source>IDS_LOGIN_SEND_CODE</source>
        <translation>发送验证码</translation>
    </message>
    <message>
        <source>IDS_LOGOUT</source>
        <translation>退出登录</translation>
    </message>
    <message>
        <source>IDS_PAGES_LOADING</source>
        <translation>正在加载页面…</translation>
    </message>
    <message>
        <source>IDS_PRINT_ALIGNMENT</source>
        <translation>对齐</translation>
    </message>
    <message>
        <source>IDS_PRINT_COPIES</source>
        <translation>份数</translation>
    </message>
    <message>
        <source>IDS_PRINT_FILL</source>
        <translation>填满</translation>
    </message>
    <message>
        <source>IDS_PRINT_FIT</source>
        <translation>适合</translation>
    </message>
    <message>
        <source>IDS_PRINT_FREE_SCALE</source>
        <translation>自由缩放</translation>
    </message>
    <message>
        <source>IDS_PRINT_LANDSCAPE</source>
        <translation>横向</translation>
    </message>
    <message>
        <source>IDS_PRINT_ORIENTATION</source>
        <translation>方向</translation>
    </message>
    <message>
        <source>IDS_PRINT_PAPER</source>
        <translation>纸张</translation>
    </message>
    <message>
        <source>IDS_PRINT_PORTRAIT</source>
        <translation>纵向</translation>
    </message>
    <message>
        <source>IDS_PRINT_POSITION</source>
        <translation>位置</translation>
    </message>
    <message>
        <source>IDS_PRINT_PRINTER</source>
        <translation>打印机</translation>
    </message>
    <message>
        <source>IDS_PRINT_SCALE</source>
        <translation>缩放 %</translation>
    </message>
    <message>
        <source>IDS_PRINT_TRUE_SIZE</source>
        <translation>实际尺寸</translation>
    </message>
    <message>
        <source>IDS_TRASH_FAILED</source>
        <translation>无法将文件移到回收站。</translation>
    </message>
    <message>
        <source>IDS_TURN_REENCODE_Q</source>
        <translation>此图片无法无损旋转。要重新编码后保存吗？</translation>
    </message>
    <message>
        <source>IDS_TURN_SAVE</source>
        <translation>保存旋转</translation>
    </message>
    <message>
        <source>IDS_TURN_SAVE_FAILED</source>
        <translation>无法保存图片。</translation>
    </message>
    <message>
        <source>IDS_UNDO_DELETE</source>
        <translation>撤销删除</translation>
    </message>
    <message>
        <source>IDS_LANGUAGE</source>
        <translation>语言</translation>
    </message>
    <message>
        <source>IDS_IMAGE_INFO_TITLE</source>
        <translation>图片信息</translation>
    </message>
    <message>
        <source>IDS_IMAGE_INFO_NONE</source>
        <translation>当前没有显示图片。</translation>
    </message>
    <message>
        <source>IDS_MY_INFO_TITLE</source>
        <translation>我的账号</translation>
    </message>
    <message>
        <source>IDS_MY_INFO_NAME</source>
        <translation>名称</translation>
    </message>
    <message>
        <source>IDS_MY_INFO_ACCOUNT</source>
        <translation>账号</translation>
    </message>
    <message>
        <source>IDS_MESSAGE_TITLE</source>
        <translation>消息</translation>
    </message>
    <message>
        <source>IDS_MESSAGE_NONE</source>
        <translation>暂无消息</translation>
    </message>
    <message>
        <source>IDS_FOLDER_BROWSER</source>
        <translation>文件夹</translation>
    </message>
    <message>
        <source>IDS_EDIT_INFO</source>
        <translation>信息</translation>
    </message>
</context>
<context>
    <name>CFileKinds</name>
    <message>
        <source>Images (%1);;All Files (*)</source>
        <translation>图片 (%1);;所有文件 (*)</translation>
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
        <translation>设置：启用/禁用自定义背景色</translation>
    </message>
    <message>
        <source>Setting: Enable/Disable Pre-reading</source>
        <translation>设置：启用/禁用预读</translation>
    </message>
    <message>
        <source>Setting Scale Mode: </source>
        <translation>设置缩放模式: </translation>
    </message>
    <message>
        <source>Scale Large Image to Fit Window</source>
        <translation>大图缩放至适合窗口</translation>
    </message>
    <message>
        <source>Keep Image Size</source>
        <translation>保持图片原始尺寸</translation>
    </message>
    <message>
        <source>Fit Window Width</source>
        <translation>适合窗口宽度</translation>
    </message>
    <message>
        <source>Fit Window Height</source>
        <translation>适合窗口高度</translation>
    </message>
    <message>
        <source>Scale to Fit Window</source>
        <translation>缩放至适合窗口</translation>
    </message>
    <message>
        <source>Scale to Expand Window</source>
        <translation>缩放至填满窗口</translation>
    </message>
    <message>
        <source>Setting Align Mode: </source>
        <translation>设置对齐方式: </translation>
    </message>
    <message>
        <source>Align Left Top</source>
        <translation>左上对齐</translation>
    </message>
    <message>
        <source>Align Left Center</source>
        <translation>左侧居中</translation>
    </message>
    <message>
        <source>Align Left Bottom</source>
        <translation>左下对齐</translation>
    </message>
    <message>
        <source>Align Center Top</source>
        <translation>顶部居中</translation>
    </message>
    <message>
        <source>Align Center</source>
        <translation>居中</translation>
    </message>
    <message>
        <source>Align Center Bottom</source>
        <translation>底部居中</translation>
    </message>
    <message>
        <source>Align Right Top</source>
        <translation>右上对齐</translation>
    </message>
    <message>
        <source>Align Right Center</source>
        <translation>右侧居中</translation>
    </message>
    <message>
        <source>Align Right Bottom</source>
        <translation>右下对齐</translation>
    </message>
    <message>
        <source>Setting Antialias Mode: </source>
        <translation>设置抗锯齿模式: </translation>
    </message>
    <message>
        <source>Using When Pictures Zoom In</source>
        <translation>放大图片时使用</translation>
    </message>
    <message>
        <source>Always Using</source>
        <translation>始终使用</translation>
    </message>
    <message>
        <source>Never Using</source>
        <translation>从不使用</translation>
    </message>
</context>
<context>
    <name>ImageInfo</name>
    <message>
        <source>%1 B</source>
        <translation>%1 字节</translation>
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
        <translation>水平翻转</translation>
    </message>
    <message>
        <source>rotate 180</source>
        <translation>旋转 180°</translation>
    </message>
    <message>
        <source>flip vertical</source>
        <translation>垂直翻转</translation>
    </message>
    <message>
        <source>transpose</source>
        <translation>转置</translation>
    </message>
    <message>
        <source>rotate 90 CW</source>
        <translation>顺时针旋转 90°</translation>
    </message>
    <message>
        <source>transverse</source>
        <translation>反向转置</translation>
    </message>
    <message>
        <source>rotate 270 CW</source>
        <translation>顺时针旋转 270°</translation>
    </message>
    <message>
        <source>manual</source>
        <translation>手动</translation>
    </message>
    <message>
        <source>normal program</source>
        <translation>程序自动</translation>
    </message>
    <message>
        <source>aperture priority</source>
        <translation>光圈优先</translation>
    </message>
    <message>
        <source>shutter priority</source>
        <translation>快门优先</translation>
    </message>
    <message>
        <source>creative program (biased toward depth of field)</source>
        <translation>创意程序(偏重景深)</translation>
    </message>
    <message>
        <source>action program (biased toward fast shutter speed)</source>
        <translation>运动程序(偏重高速快门)</translation>
    </message>
    <message>
        <source>portrait mode</source>
        <translation>人像模式</translation>
    </message>
    <message>
        <source>landscape mode</source>
        <translation>风景模式</translation>
    </message>
    <message>
        <source>average</source>
        <translation>平均测光</translation>
    </message>
    <message>
        <source>center weighted average</source>
        <translation>中央重点平均测光</translation>
    </message>
    <message>
        <source>spot</source>
        <translation>点测光</translation>
    </message>
    <message>
        <source>multi-spot</source>
        <translation>多点测光</translation>
    </message>
    <message>
        <source>pattern</source>
        <translation>矩阵测光</translation>
    </message>
    <message>
        <source>partial</source>
        <translation>局部测光</translation>
    </message>
    <message>
        <source>other</source>
        <translation>其他</translation>
    </message>
    <message>
        <source>auto</source>
        <translation>自动</translation>
    </message>
    <message>
        <source>daylight</source>
        <translation>日光</translation>
    </message>
    <message>
        <source>fluorescent</source>
        <translation>荧光灯</translation>
    </message>
    <message>
        <source>tungsten (incandescent light) </source>
        <translation>钨丝灯(白炽灯) </translation>
    </message>
    <message>
        <source>flash</source>
        <translation>闪光灯</translation>
    </message>
    <message>
        <source>fine weather</source>
        <translation>晴天</translation>
    </message>
    <message>
        <source>cloudy weather</source>
        <translation>阴天</translation>
    </message>
    <message>
        <source>shade</source>
        <translation>阴影</translation>
    </message>
    <message>
        <source>daylight fluorescent (D 5700 - 7100K)</source>
        <translation>日光色荧光灯 (D 5700 - 7100K)</translation>
    </message>
    <message>
        <source>day white fluorescent (N 4600 - 5400K)</source>
        <translation>昼白色荧光灯 (N 4600 - 5400K)</translation>
    </message>
    <message>
        <source>cool white fluorescent (W 3900 - 4500K)</source>
        <translation>冷白色荧光灯 (W 3900 - 4500K)</translation>
    </message>
    <message>
        <source>white fluorescent (WW 3200 - 3700K)</source>
        <translation>白色荧光灯 (WW 3200 - 3700K)</translation>
    </message>
    <message>
        <source>standard light A</source>
        <translation>标准光源 A</translation>
    </message>
    <message>
        <source>standard light B</source>
        <translation>标准光源 B</translation>
    </message>
    <message>
        <source>standard light C</source>
        <translation>标准光源 C</translation>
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
        <translation>ISO 影棚钨丝灯</translation>
    </message>
    <message>
        <source>no flash</source>
        <translation>未闪光</translation>
    </message>
    <message>
        <source>, compulsory</source>
        <translation>, 强制</translation>
    </message>
    <message>
        <source>, auto</source>
        <translation>, 自动</translation>
    </message>
    <message>
        <source>, strobe light not detected</source>
        <translation>, 未检测到闪光灯回光</translation>
    </message>
    <message>
        <source>, strobe light detected</source>
        <translation>, 检测到闪光灯回光</translation>
    </message>
    <message>
        <source>, compulsory, return light not detected</source>
        <translation>, 强制, 未检测到回光</translation>
    </message>
    <message>
        <source>, compulsory, return light detected</source>
        <translation>, 强制, 检测到回光</translation>
    </message>
    <message>
        <source>, auto, return light not detected</source>
        <translation>, 自动, 未检测到回光</translation>
    </message>
    <message>
        <source>, auto, return light detected</source>
        <translation>, 自动, 检测到回光</translation>
    </message>
    <message>
        <source>, red-eye reduction mode</source>
        <translation>, 防红眼模式</translation>
    </message>
    <message>
        <source>, red-eye reduction mode, return light not detected</source>
        <translation>, 防红眼模式, 未检测到回光</translation>
    </message>
    <message>
        <source>, red-eye reduction mode, return light detected</source>
        <translation>, 防红眼模式, 检测到回光</translation>
    </message>
    <message>
        <source>, compulsory, red-eye reduction mode</source>
        <translation>, 强制, 防红眼模式</translation>
    </message>
    <message>
        <source>, compulsory, red-eye reduction mode, return light not detected</source>
        <translation>, 强制, 防红眼模式, 未检测到回光</translation>
    </message>
    <message>
        <source>, auto, red-eye reduction mode</source>
        <translation>, 自动, 防红眼模式</translation>
    </message>
    <message>
        <source>, auto, red-eye reduction mode, return light not detected</source>
        <translation>, 自动, 防红眼模式, 未检测到回光</translation>
    </message>
    <message>
        <source>, auto, red-eye reduction mode, return light detected</source>
        <translation>, 自动, 防红眼模式, 检测到回光</translation>
    </message>
    <message>
        <source>flash fired</source>
        <translation>已闪光</translation>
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
        <translation>北纬</translation>
    </message>
    <message>
        <source>South latitude</source>
        <translation>南纬</translation>
    </message>
    <message>
        <source>East longitude</source>
        <translation>东经</translation>
    </message>
    <message>
        <source>West longitude</source>
        <translation>西经</translation>
    </message>
    <message>
        <source>Orientation: %1</source>
        <translation>方向：%1</translation>
    </message>
    <message>
        <source>Software: %1</source>
        <translation>软件：%1</translation>
    </message>
    <message>
        <source>Camera make: %1</source>
        <translation>相机制造商：%1</translation>
    </message>
    <message>
        <source>Camera model: %1</source>
        <translation>相机型号：%1</translation>
    </message>
    <message>
        <source>Original date/time: %1</source>
        <translation>拍摄时间：%1</translation>
    </message>
    <message>
        <source>F-stop: f/%1</source>
        <translation>光圈值：f/%1</translation>
    </message>
    <message>
        <source>Exposure time: 1/%1 s</source>
        <translation>曝光时间：1/%1 秒</translation>
    </message>
    <message>
        <source>ISO speed: ISO-%1</source>
        <translation>感光度：ISO-%1</translation>
    </message>
    <message>
        <source>Exposure bias: %1 EV</source>
        <translation>曝光补偿：%1 EV</translation>
    </message>
    <message>
        <source>Lens focal length: %1 mm</source>
        <translation>镜头焦距：%1 mm</translation>
    </message>
    <message>
        <source>Metering mode: %1</source>
        <translation>测光模式：%1</translation>
    </message>
    <message>
        <source>Subject distance: %1 m</source>
        <translation>主体距离：%1 米</translation>
    </message>
    <message>
        <source>Flash mode: %1</source>
        <translation>闪光灯：%1</translation>
    </message>
    <message>
        <source>Light source: %1</source>
        <translation>光源：%1</translation>
    </message>
    <message>
        <source>Exposure program: %1</source>
        <translation>曝光程序：%1</translation>
    </message>
    <message>
        <source>White balance: %1</source>
        <translation>白平衡：%1</translation>
    </message>
    <message>
        <source>GPS Latitude: %1</source>
        <translation>GPS 纬度：%1</translation>
    </message>
    <message>
        <source>GPS Longitude: %1</source>
        <translation>GPS 经度：%1</translation>
    </message>
    <message>
        <source>GPS Altitude: %1</source>
        <translation>GPS 海拔：%1</translation>
    </message>
    <message>
        <source>%1 m</source>
        <translation>%1 米</translation>
    </message>
    <message>
        <source>File name: %1</source>
        <translation>文件名：%1</translation>
    </message>
    <message>
        <source>File size: %1 (%2 bytes)</source>
        <translation>文件大小：%1 (%2 字节)</translation>
    </message>
    <message>
        <source>Created time: %1</source>
        <translation>创建时间：%1</translation>
    </message>
    <message>
        <source>Image format: %1</source>
        <translation>图片格式：%1</translation>
    </message>
    <message>
        <source>Image size: %1 x %2 (%3)</source>
        <translation>图片尺寸：%1 x %2 (%3)</translation>
    </message>
    <message>
        <source>Frame count: %1</source>
        <translation>帧数：%1</translation>
    </message>
    <message>
        <source>JPEG Quality: %1</source>
        <translation>JPEG 质量：%1</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Images (%1);;All Files (*)</source>
        <translation>图片 (%1);;所有文件 (*)</translation>
    </message>
    <message>
        <source>Open File</source>
        <translation>打开文件</translation>
    </message>
</context>
<context>
    <name>CKSViewerKeys</name>
    <message>
        <source>Previous picture</source>
        <translation>上一张图片</translation>
    </message>
    <message>
        <source>Next picture</source>
        <translation>下一张图片</translation>
    </message>
    <message>
        <source>One row of the grid back</source>
        <translation>网格中向上一行</translation>
    </message>
    <message>
        <source>One row of the grid on</source>
        <translation>网格中向下一行</translation>
    </message>
    <message>
        <source>First picture</source>
        <translation>第一张图片</translation>
    </message>
    <message>
        <source>Last picture</source>
        <translation>最后一张图片</translation>
    </message>
    <message>
        <source>Zoom in</source>
        <translation>放大</translation>
    </message>
    <message>
        <source>Zoom out</source>
        <translation>缩小</translation>
    </message>
    <message>
        <source>Fit to the window</source>
        <translation>适合窗口</translation>
    </message>
    <message>
        <source>Actual size (100 %)</source>
        <translation>实际大小 (100 %)</translation>
    </message>
    <message>
        <source>Turn clockwise</source>
        <translation>顺时针旋转</translation>
    </message>
    <message>
        <source>Turn anticlockwise</source>
        <translation>逆时针旋转</translation>
    </message>
    <message>
        <source>Save the turned picture</source>
        <translation>保存旋转后的图片</translation>
    </message>
    <message>
        <source>Full screen on or off</source>
        <translation>切换全屏</translation>
    </message>
    <message>
        <source>Leave full screen</source>
        <translation>退出全屏</translation>
    </message>
    <message>
        <source>Delete the picture</source>
        <translation>删除图片</translation>
    </message>
    <message>
        <source>Bring back the last deleted picture</source>
        <translation>恢复上次删除的图片</translation>
    </message>
    <message>
        <source>Open a picture</source>
        <translation>打开图片</translation>
    </message>
    <message>
        <source>Print</source>
        <translation>打印</translation>
    </message>
    <message>
        <source>List the folder again</source>
        <translation>重新列出文件夹</translation>
    </message>
    <message>
        <source>These keys</source>
        <translation>快捷键说明</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>退出</translation>
    </message>
</context>
</TS>
