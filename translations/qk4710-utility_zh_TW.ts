<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW">
<context>
    <name>AppInfo</name>
    <message>
        <source>QK4710 Utility</source>
        <translation>QK4710 公用程式</translation>
    </message>
    <message>
        <source>QK4710 Utility V1.7 Released:2002/04</source>
        <translation>QK4710 公用程式 V1.7 發行：2002/04</translation>
    </message>
</context>
<context>
    <name>AutoSearch</name>
    <message>
        <source>      Found Device<byte value="xd"/>
Model Name:QK4710<byte value="xd"/>
Ver:1.3 Released:2002/1<byte value="xd"/>
Device ON: Com%1<byte value="xd"/>
Device Baud Rate:%2,n,8,1</source>
        <translation>      找到裝置<byte value="xd"/>
型號：QK4710<byte value="xd"/>
版本：1.3 發行：2002/1<byte value="xd"/>
裝置連接埠：Com%1<byte value="xd"/>
裝置鮑率：%2,n,8,1</translation>
    </message>
    <message>
        <source>Doesn&apos;t find QK-4710 (Device)</source>
        <translation>找不到 QK-4710 裝置</translation>
    </message>
    <message>
        <source>Search for QK-4710</source>
        <translation>搜尋 QK-4710</translation>
    </message>
    <message>
        <source>Search QK-4710</source>
        <translation>搜尋 QK-4710</translation>
    </message>
    <message>
        <source> Search for all COM ports</source>
        <translation> 搜尋所有 COM 連接埠</translation>
    </message>
</context>
<context>
    <name>BusyPort</name>
    <message>
        <source>COM%1 (%2)</source>
        <translation>COM%1（%2）</translation>
    </message>
    <message>
        <source>%1 is in use by another program</source>
        <translation>%1 正被其他程式佔用</translation>
    </message>
    <message>
        <source>%1 is in use by process %2</source>
        <translation>%1 正被處理程序 %2 佔用</translation>
    </message>
    <message>
        <source>%1 is in use by process %2 (%3)</source>
        <translation>%1 正被處理程序 %2（%3）佔用</translation>
    </message>
</context>
<context>
    <name>FileCommands</name>
    <message>
        <source>setting file(*.set)</source>
        <translation>設定檔(*.set)</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>開啟</translation>
    </message>
    <message>
        <source>Save as</source>
        <translation>另存新檔</translation>
    </message>
</context>
<context>
    <name>FileMenu</name>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>The settings could not be saved to &quot;%1&quot;: %2.</source>
        <translation>無法將設定儲存到「%1」：%2。</translation>
    </message>
    <message>
        <source>
The program keeps running so that you can save them elsewhere.</source>
        <translation>
程式將繼續執行，以便您將設定儲存到別處。</translation>
    </message>
    <message>
        <source>
They are not saved yet; choose another place.</source>
        <translation>
設定尚未儲存，請選擇其他位置。</translation>
    </message>
    <message>
        <source>Save setting file</source>
        <translation>儲存設定檔</translation>
    </message>
    <message>
        <source>Have you saved your setting?</source>
        <translation>結束前儲存設定嗎？
確定：儲存；取消：不儲存直接結束</translation>
    </message>
    <message>
        <source>&quot;%1&quot; cannot be opened as a setting file: %2.
Nothing was changed.</source>
        <translation>「%1」無法作為設定檔開啟：%2。
未做任何變更。</translation>
    </message>
    <message>
        <source>Open setting file</source>
        <translation>開啟設定檔</translation>
    </message>
    <message>
        <source>  Please create a file</source>
        <translation>  請先建立設定檔</translation>
    </message>
    <message>
        <source>   Please create a file</source>
        <translation>   請先建立設定檔</translation>
    </message>
</context>
<context>
    <name>FileReason</name>
    <message>
        <source>it is not a regular file</source>
        <translation>它不是一般檔案</translation>
    </message>
    <message>
        <source>the file has other names (hard links) and cannot be read back, so it cannot be replaced safely</source>
        <translation>此檔案還有其他名稱（硬式連結）且無法讀回，因此無法安全取代</translation>
    </message>
    <message>
        <source>the folder is closed to you and the file cannot be read back, so it cannot be replaced safely</source>
        <translation>您無權寫入該資料夾，且該檔案無法讀回，因此無法安全取代</translation>
    </message>
    <message>
        <source>%1, and the file could not be cut back to its old length</source>
        <translation>%1，且檔案無法恢復到原來的長度</translation>
    </message>
    <message>
        <source>%1, and the old content could not be put back</source>
        <translation>%1，且原有內容無法復原</translation>
    </message>
    <message>
        <source>it is a folder</source>
        <translation>這是一個資料夾</translation>
    </message>
    <message>
        <source>the disk is full</source>
        <translation>磁碟已滿</translation>
    </message>
    <message>
        <source>you may not write there</source>
        <translation>您無權寫入該位置</translation>
    </message>
    <message>
        <source>the disk is read-only</source>
        <translation>磁碟為唯讀</translation>
    </message>
    <message>
        <source>the folder does not exist</source>
        <translation>資料夾不存在</translation>
    </message>
    <message>
        <source>the disk reported an error</source>
        <translation>磁碟回報了錯誤</translation>
    </message>
    <message>
        <source>the codes are written in uppercase, the opening and fillers in lowercase</source>
        <translation>代碼須為大寫，開頭和填充須為小寫</translation>
    </message>
    <message>
        <source>the %1 count %2 is not one of 00 to 07</source>
        <translation>%1字元數 %2 不在 00 到 07 之間</translation>
    </message>
    <message>
        <source>the %1 count %2 is above 07: a block holds at most 7 characters</source>
        <translation>%1字元數 %2 大於 07：每組最多 7 個字元</translation>
    </message>
    <message>
        <source>the %1 character %2 at position %3, %4, is not a character code: %5</source>
        <translation>第 %3 位的第 %2 個%1字元 %4 不是字元代碼：%5</translation>
    </message>
    <message>
        <source>the %1 character %2 at position %3, %4, is not a character code</source>
        <translation>第 %3 位的第 %2 個%1字元 %4 不是字元代碼</translation>
    </message>
    <message>
        <source>the %1 count is %2, but the %1 slots hold %3 character (&quot;FF&quot; fillers: %4)</source>
        <translation>%1字元數為 %2，但%1欄位中有 %3 個字元（&quot;FF&quot; 填充：%4）</translation>
    </message>
    <message>
        <source>the %1 count is %2, but the %1 slots hold %3 characters (&quot;FF&quot; fillers: %4)</source>
        <translation>%1字元數為 %2，但%1欄位中有 %3 個字元（&quot;FF&quot; 填充：%4）</translation>
    </message>
    <message>
        <source>the %1 count is %2, but the %1 slots hold %3 character</source>
        <translation>%1字元數為 %2，但%1欄位中有 %3 個字元</translation>
    </message>
    <message>
        <source>the %1 count is %2, but the %1 slots hold %3 characters</source>
        <translation>%1字元數為 %2，但%1欄位中有 %3 個字元</translation>
    </message>
    <message>
        <source>it holds %1 character, a setting holds 101 or 102</source>
        <translation>它含有 %1 個字元，設定應為 101 或 102 個字元</translation>
    </message>
    <message>
        <source>it holds %1 characters, a setting holds 101 or 102</source>
        <translation>它含有 %1 個字元，設定應為 101 或 102 個字元</translation>
    </message>
    <message>
        <source>it begins with %1: %2</source>
        <translation>它以 %1 開頭：%2</translation>
    </message>
    <message>
        <source>it does not begin with the QK-4710 command &quot;%1&quot;</source>
        <translation>它不是以 QK-4710 命令「%1」開頭</translation>
    </message>
    <message>
        <source>the baud rate code %1 is not one of 00 to 09</source>
        <translation>鮑率代碼 %1 不在 00 到 09 之間</translation>
    </message>
    <message>
        <source>the delimiter code %1 is not one of 00 to 03</source>
        <translation>分隔字元代碼 %1 不在 00 到 03 之間</translation>
    </message>
    <message>
        <source>the form character code %1 is lowercase: %2</source>
        <translation>起始位置代碼 %1 是小寫：%2</translation>
    </message>
    <message>
        <source>the form character code %1 is not one of 00 to 0F</source>
        <translation>起始位置代碼 %1 不在 00 到 0F 之間</translation>
    </message>
    <message>
        <source>the number of characters code %1 is lowercase: %2</source>
        <translation>字元數代碼 %1 是小寫：%2</translation>
    </message>
    <message>
        <source>the number of characters code %1 is not one of 01 to 10</source>
        <translation>字元數代碼 %1 不在 01 到 10 之間</translation>
    </message>
    <message>
        <source>prefix</source>
        <translation>前置</translation>
    </message>
    <message>
        <source>postfix</source>
        <translation>後置</translation>
    </message>
    <message>
        <source>on-remove</source>
        <translation>移開時送出</translation>
    </message>
    <message>
        <source>it is a named pipe, not a file</source>
        <translation>這是具名管道，不是檔案</translation>
    </message>
    <message>
        <source>it is a device, not a file</source>
        <translation>這是裝置，不是檔案</translation>
    </message>
    <message>
        <source>it is a socket, not a file</source>
        <translation>這是通訊端，不是檔案</translation>
    </message>
    <message>
        <source>it does not exist</source>
        <translation>它不存在</translation>
    </message>
    <message>
        <source>you may not read it</source>
        <translation>您無權讀取它</translation>
    </message>
    <message>
        <source>it is larger than %1 bytes</source>
        <translation>它大於 %1 位元組</translation>
    </message>
    <message>
        <source>it is a named pipe that no program reads from</source>
        <translation>這是沒有程式讀取的具名管道</translation>
    </message>
</context>
<context>
    <name>Frmmsg1</name>
    <message>
        <source>Search for QK-4710</source>
        <translation>搜尋 QK-4710</translation>
    </message>
    <message>
        <source>Please wait,opening port</source>
        <translation>請稍候，正在開啟連接埠</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>確定</translation>
    </message>
</context>
<context>
    <name>MSComm</name>
    <message>
        <source>Operation not valid while the port is opened</source>
        <translation>連接埠開啟時無法進行此操作</translation>
    </message>
    <message>
        <source>Invalid port number</source>
        <translation>連接埠編號無效</translation>
    </message>
    <message>
        <source>Invalid property value: &apos;%1&apos; is not a line setting such as 9600,n,8,1</source>
        <translation>屬性值無效：「%1」不是 9600,n,8,1 這樣的線路設定</translation>
    </message>
    <message>
        <source>Could not set comm state (%1): %2</source>
        <translation>無法設定通訊狀態（%1）：%2</translation>
    </message>
    <message>
        <source>Port already open</source>
        <translation>連接埠已開啟</translation>
    </message>
    <message>
        <source>Invalid property value</source>
        <translation>屬性值無效</translation>
    </message>
    <message>
        <source>Invalid port number: COM%1 has no serial device on this machine</source>
        <translation>連接埠編號無效：本機的 COM%1 沒有序列裝置</translation>
    </message>
    <message>
        <source>Invalid port number: %1 does not exist</source>
        <translation>連接埠編號無效：%1 不存在</translation>
    </message>
    <message>
        <source>Port already open: </source>
        <translation>連接埠已開啟：</translation>
    </message>
    <message>
        <source>The serial device %1 was disconnected</source>
        <translation>序列裝置 %1 已中斷連線</translation>
    </message>
    <message>
        <source>Operation valid only when the port is open</source>
        <translation>此操作僅在連接埠開啟時有效</translation>
    </message>
    <message>
        <source>Error writing to %1: %2</source>
        <translation>寫入 %1 時發生錯誤：%2</translation>
    </message>
    <message>
        <source>Error writing to %1: the device is gone</source>
        <translation>寫入 %1 時發生錯誤：裝置已不存在</translation>
    </message>
    <message>
        <source>Error writing to %1: the device accepts no data</source>
        <translation>寫入 %1 時發生錯誤：裝置不接受資料</translation>
    </message>
    <message>
        <source>Error reading %1: the device is gone</source>
        <translation>讀取 %1 時發生錯誤：裝置已不存在</translation>
    </message>
    <message>
        <source>The serial device %1 is gone (%2); the port was closed.</source>
        <translation>序列裝置 %1 已不存在（%2），連接埠已關閉。</translation>
    </message>
</context>
<context>
    <name>Prompts</name>
    <message>
        <source>The name &quot;%1&quot; cannot be used as typed: the dialog gave &quot;%2&quot;.
Nothing was saved; choose another name.</source>
        <translation>無法照輸入的樣子使用名稱「%1」：對話方塊給出的是「%2」。
未儲存任何內容，請另選名稱。</translation>
    </message>
</context>
<context>
    <name>QAbstractFileIconProvider</name>
    <message>
        <source>Folder</source>
        <comment>All other platforms</comment>
        <translation>資料夾</translation>
    </message>
    <message>
        <source>Drive</source>
        <translation>磁碟機</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>未知</translation>
    </message>
</context>
<context>
    <name>QFileDialog</name>
    <message>
        <source>%1 already exists.
Do you want to replace it?</source>
        <translation>%1 已存在。
是否取代？</translation>
    </message>
</context>
<context>
    <name>ReadersModel</name>
    <message>
        <source>waiting</source>
        <translation>等待中</translation>
    </message>
    <message>
        <source>search stopped</source>
        <translation>搜尋已停止</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>連接埠</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>裝置</translation>
    </message>
    <message>
        <source>Reader</source>
        <translation>讀卡機</translation>
    </message>
    <message>
        <source>Result</source>
        <translation>結果</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>時間</translation>
    </message>
</context>
<context>
    <name>ReceiveTextBox</name>
    <message>
        <source>Older text was dropped: the display keeps at least the last 1,000,000 characters.</source>
        <translation>較舊的文字已捨棄：顯示區至少保留最後 1,000,000 個字元。</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>清除</translation>
    </message>
    <message>
        <source>Save As...</source>
        <translation>另存新檔...</translation>
    </message>
</context>
<context>
    <name>Reconnect</name>
    <message>
        <source>%1
Link lost at %2.</source>
        <translation>%1
連線於 %2 中斷。</translation>
    </message>
    <message>
        <source>%1
Link lost at %2; the port reopens when %3 is back.</source>
        <translation>%1
連線於 %2 中斷；%3 恢復後連接埠將重新開啟。</translation>
    </message>
    <message>
        <source>Link lost at %1, back at %2: %3, %4.</source>
        <translation>連線於 %1 中斷，%2 恢復：%3，%4。</translation>
    </message>
    <message>
        <source>Link lost at %1; a device is back at %2 (%3, %4), but no QK-4710 answered there.</source>
        <translation>連線於 %1 中斷；%2 有裝置接回（%3，%4），但該處沒有 QK-4710 回應。</translation>
    </message>
</context>
<context>
    <name>RecordTab</name>
    <message>
        <source>This batch</source>
        <translation>本批次</translation>
    </message>
    <message>
        <source>All batches</source>
        <translation>所有批次</translation>
    </message>
    <message>
        <source>&amp;Batch:</source>
        <translation>批次(&amp;B):</translation>
    </message>
    <message>
        <source>S&amp;tatus:</source>
        <translation>狀態(&amp;T):</translation>
    </message>
    <message>
        <source>Export CSV…</source>
        <translation>匯出 CSV…</translation>
    </message>
    <message>
        <source>Batch</source>
        <translation>批次</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>狀態</translation>
    </message>
    <message>
        <source>Export CSV</source>
        <translation>匯出 CSV</translation>
    </message>
    <message>
        <source>Record</source>
        <translation>記錄</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>時間</translation>
    </message>
    <message>
        <source>Station</source>
        <translation>工作站</translation>
    </message>
    <message>
        <source>Operator</source>
        <translation>操作員</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>連接埠</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>裝置</translation>
    </message>
    <message>
        <source>Result</source>
        <translation>結果</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>訊息</translation>
    </message>
    <message>
        <source>File</source>
        <translation>檔案</translation>
    </message>
    <message>
        <source>All results</source>
        <translation>所有結果</translation>
    </message>
    <message>
        <source>The record cannot be read: %1</source>
        <translation>無法讀取記錄：%1</translation>
    </message>
    <message>
        <source>CSV file(*.csv)</source>
        <translation>CSV 檔案(*.csv)</translation>
    </message>
    <message>
        <source>The CSV file cannot be written: %1</source>
        <translation>無法寫入 CSV 檔案：%1</translation>
    </message>
</context>
<context>
    <name>StationChart</name>
    <message>
        <source>Readers per 10 minutes</source>
        <translation>每 10 分鐘的讀卡機</translation>
    </message>
    <message>
        <source>Last 8 hours: %1 configured, %2 failed</source>
        <translation>最近 8 小時：已設定 %1，失敗 %2</translation>
    </message>
    <message>
        <source>-8 h</source>
        <translation>-8 小時</translation>
    </message>
    <message>
        <source>now</source>
        <translation>現在</translation>
    </message>
</context>
<context>
    <name>StationController</name>
    <message>
        <source>Choose a setting file first.</source>
        <translation>請先選擇設定檔。</translation>
    </message>
    <message>
        <source>searching at %1 baud</source>
        <translation>正在以 %1 鮑率搜尋</translation>
    </message>
    <message>
        <source>waiting for the acknowledgement</source>
        <translation>正在等待確認</translation>
    </message>
    <message>
        <source>confirming at %1 baud</source>
        <translation>正在以 %1 鮑率確認</translation>
    </message>
</context>
<context>
    <name>StationWindow</name>
    <message>
        <source>Station</source>
        <translation>工作站</translation>
    </message>
    <message>
        <source>Record</source>
        <translation>記錄</translation>
    </message>
    <message>
        <source>Setting file:</source>
        <translation>設定檔：</translation>
    </message>
    <message>
        <source>Open…</source>
        <translation>開啟…</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>開啟</translation>
    </message>
    <message>
        <source>Open a setting file (Ctrl+O)</source>
        <translation>開啟設定檔 (Ctrl+O)</translation>
    </message>
    <message>
        <source>Setting file</source>
        <translation>設定檔</translation>
    </message>
    <message>
        <source>none chosen</source>
        <translation>未選擇</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>設定</translation>
    </message>
    <message>
        <source>Ports:</source>
        <translation>連接埠：</translation>
    </message>
    <message>
        <source>%1: a built-in serial port, never used by the station</source>
        <translation>%1：內建序列埠，工作站從不使用</translation>
    </message>
    <message>
        <source>USB and ACM adapters</source>
        <translation>USB 和 ACM 轉接器</translation>
    </message>
    <message>
        <source>Every USB or ACM serial adapter plugged in</source>
        <translation>插入的每個 USB 或 ACM 序列埠轉接器</translation>
    </message>
    <message>
        <source>Also %1 ports: %2</source>
        <translation>另外 %1 個連接埠：%2</translation>
    </message>
    <message>
        <source>Also: %1</source>
        <translation>另外：%1</translation>
    </message>
    <message>
        <source>&amp;Batch:</source>
        <translation>批次(&amp;B):</translation>
    </message>
    <message>
        <source>Batch</source>
        <translation>批次</translation>
    </message>
    <message>
        <source>O&amp;perator:</source>
        <translation>操作員(&amp;P):</translation>
    </message>
    <message>
        <source>Operator</source>
        <translation>操作員</translation>
    </message>
    <message>
        <source>&amp;Readers</source>
        <translation>讀卡機(&amp;R)</translation>
    </message>
    <message>
        <source>Readers</source>
        <translation>讀卡機</translation>
    </message>
    <message>
        <source>Counters</source>
        <translation>計數</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>開始</translation>
    </message>
    <message>
        <source>Stop configuring readers (F5)</source>
        <translation>停止設定讀卡機 (F5)</translation>
    </message>
    <message>
        <source>Configure every reader plugged in (F5)</source>
        <translation>設定插入的每台讀卡機 (F5)</translation>
    </message>
    <message>
        <source>%1 was not opened</source>
        <translation>未開啟 %1</translation>
    </message>
    <message>
        <source>Open setting file</source>
        <translation>開啟設定檔</translation>
    </message>
    <message>
        <source>Readers are being configured. Stop and quit?</source>
        <translation>正在設定讀卡機。停止並結束嗎？</translation>
    </message>
    <message>
        <source>Configured: %1   Failed: %2   Per hour: %3</source>
        <translation>已設定：%1   失敗：%2   每小時：%3</translation>
    </message>
    <message>
        <source>The record cannot be read: %1</source>
        <translation>無法讀取記錄：%1</translation>
    </message>
</context>
<context>
    <name>StatusBar</name>
    <message>
        <source>QK-4710 ON:Wait</source>
        <translation>QK-4710 連線：等待</translation>
    </message>
    <message>
        <source>QK-4710 ON:Auto searching......</source>
        <translation>QK-4710 連線：自動搜尋中......</translation>
    </message>
    <message>
        <source>QK-4710 ON:Opening.......</source>
        <translation>QK-4710 連線：正在開啟.......</translation>
    </message>
    <message>
        <source>QK-4710 ON:No Open</source>
        <translation>QK-4710 連線：未開啟</translation>
    </message>
    <message>
        <source>QK-4710 ON:No open</source>
        <translation>QK-4710 連線：未開啟</translation>
    </message>
    <message>
        <source>QK-4710 ON:Device lost</source>
        <translation>QK-4710 連線：裝置已中斷</translation>
    </message>
    <message>
        <source>QK-4710 ON:</source>
        <translation>QK-4710 連線：</translation>
    </message>
    <message>
        <source>QK-4710 FW:v1.3</source>
        <translation>QK-4710 韌體：v1.3</translation>
    </message>
    <message>
        <source>QK-4710 Not Found!</source>
        <translation>找不到 QK-4710！</translation>
    </message>
    <message>
        <source>Doesn&apos;t find QK-4710(Device)</source>
        <translation>找不到 QK-4710 裝置</translation>
    </message>
</context>
<context>
    <name>TestViews</name>
    <message>
        <source>The buff have fullㄐ</source>
        <translation>接收緩衝區已滿</translation>
    </message>
    <message>
        <source>Save As</source>
        <translation>另存新檔</translation>
    </message>
    <message>
        <source>Text files (*.txt);;All files (*)</source>
        <translation>文字檔 (*.txt);;所有檔案 (*)</translation>
    </message>
    <message>
        <source>The received text could not be saved to %1: %2.
It is still in the window; choose another file.</source>
        <translation>無法將收到的文字儲存到 %1：%2。
文字仍在視窗中，請另選檔案。</translation>
    </message>
    <message>
        <source>RS232 Mode Test</source>
        <translation>RS232 模式測試</translation>
    </message>
    <message>
        <source>Keyboard Mode Test</source>
        <translation>鍵盤模式測試</translation>
    </message>
    <message>
        <source>&amp;Ascii dispaly</source>
        <translation>ASCII 顯示(&amp;A)</translation>
    </message>
    <message>
        <source>&amp;Hex dispaly</source>
        <translation>十六進位顯示(&amp;H)</translation>
    </message>
    <message>
        <source>&amp;Exit</source>
        <translation>關閉(&amp;E)</translation>
    </message>
</context>
<context>
    <name>form2</name>
    <message>
        <source>&quot;%1&quot; is not a serial port of this machine.
Type com1, com2, com3 or com4, or the name of a serial device such as %2.</source>
        <translation>「%1」不是本機的序列埠。
請輸入 com1、com2、com3 或 com4，或序列裝置的名稱，例如 %2。</translation>
    </message>
    <message>
        <source>COM%1 means no serial device on this machine.</source>
        <translation>本機的 COM%1 沒有序列裝置。</translation>
    </message>
    <message>
        <source>COM%1 means %2, which does not exist.</source>
        <translation>COM%1 指的是 %2，該裝置不存在。</translation>
    </message>
    <message>
        <source> Connect the reader, or name its device: start the program with %1=/dev/ttyUSB0 (the reader&apos;s device), or type the device into the port box.</source>
        <translation>請連接讀卡機，或指定它的裝置：以 %1=/dev/ttyUSB0（讀卡機的裝置）啟動程式，或在序列埠欄位中輸入裝置名稱。</translation>
    </message>
    <message>
        <source>      Found Device<byte value="xd"/>
Model Name:%1<byte value="xd"/>
Ver:%2<byte value="xd"/>
Device ON:%3<byte value="xd"/>
Device Baud Rate:%4</source>
        <translation>      找到裝置<byte value="xd"/>
型號：%1<byte value="xd"/>
版本：%2<byte value="xd"/>
裝置連接埠：%3<byte value="xd"/>
裝置鮑率：%4</translation>
    </message>
    <message>
        <source>User Setting</source>
        <translation>手動選擇序列埠</translation>
    </message>
    <message>
        <source>Please select com port and baud rate :</source>
        <translation>請選擇序列埠和鮑率：</translation>
    </message>
    <message>
        <source>Port:</source>
        <translation>序列埠：</translation>
    </message>
    <message>
        <source>Baud:</source>
        <translation>鮑率：</translation>
    </message>
    <message>
        <source>Form Comport select your want used port</source>
        <translation>從 COM 連接埠中選擇要使用的連接埠</translation>
    </message>
    <message>
        <source>From ComboBox select you want used baud rate</source>
        <translation>從清單中選擇要使用的鮑率</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>確定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>QK-4710 not on the current com port or baud</source>
        <translation>目前的序列埠或鮑率上沒有 QK-4710</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>1.3 Released:2002/1</source>
        <translation>1.3 發行：2002/1</translation>
    </message>
</context>
<context>
    <name>frmMain</name>
    <message>
        <source>File(&amp;F)</source>
        <translation>檔案(&amp;F)</translation>
    </message>
    <message>
        <source>New(&amp;N)</source>
        <translation>開新檔案(&amp;N)</translation>
    </message>
    <message>
        <source>Open(&amp;O)...</source>
        <translation>開啟舊檔(&amp;O)...</translation>
    </message>
    <message>
        <source>Save(&amp;S)</source>
        <translation>儲存(&amp;S)</translation>
    </message>
    <message>
        <source>Save as(&amp;A)</source>
        <translation>另存新檔(&amp;A)</translation>
    </message>
    <message>
        <source>Search Device(&amp;S&amp;D)</source>
        <translation>搜尋裝置(&amp;S&amp;D)</translation>
    </message>
    <message>
        <source>Exit(&amp;E)</source>
        <translation>結束(&amp;E)</translation>
    </message>
    <message>
        <source>Setting(&amp;S)</source>
        <translation>設定(&amp;S)</translation>
    </message>
    <message>
        <source>Test(&amp;Device info)</source>
        <translation>測試(&amp;D)</translation>
    </message>
    <message>
        <source>RS232(&amp;R)</source>
        <translation>RS232(&amp;R)</translation>
    </message>
    <message>
        <source>Keyboard(&amp;K)</source>
        <translation>鍵盤(&amp;K)</translation>
    </message>
</context>
<context>
    <name>frmmsg</name>
    <message>
        <source>Search QK-4710</source>
        <translation>搜尋 QK-4710</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>確定</translation>
    </message>
</context>
<context>
    <name>frmsetting</name>
    <message>
        <source>Write</source>
        <translation>寫入</translation>
    </message>
    <message>
        <source>Check the connection and search for the QK-4710 again.</source>
        <translation>請檢查連線，然後重新搜尋 QK-4710。</translation>
    </message>
    <message>
        <source>%1
Connect it again: the port reopens by itself when it is back.</source>
        <translation>%1
請重新連接：裝置恢復後連接埠會自動重新開啟。</translation>
    </message>
    <message>
        <source>%1.
%2</source>
        <translation>%1。
%2</translation>
    </message>
    <message>
        <source>%1: %2.
%3</source>
        <translation>%1：%2。
%3</translation>
    </message>
    <message>
        <source>Would you search QK-4710 and write datum to device?</source>
        <translation>是否搜尋 QK-4710 並將資料寫入裝置？</translation>
    </message>
    <message>
        <source>QK4710 No Open</source>
        <translation>QK4710 未開啟</translation>
    </message>
    <message>
        <source>The settings could not be sent to the QK-4710</source>
        <translation>無法將設定傳送到 QK-4710</translation>
    </message>
    <message>
        <source>The QK-4710 was disconnected while the settings were sent: they may not have been taken.</source>
        <translation>傳送設定時 QK-4710 已中斷連線：設定可能未被接受。</translation>
    </message>
    <message>
        <source>The QK-4710&apos;s answer to the settings could not be read</source>
        <translation>無法讀取 QK-4710 對設定的回應</translation>
    </message>
    <message>
        <source>The QK-4710 was disconnected before it confirmed the settings: they may not have been taken.</source>
        <translation>QK-4710 在確認設定之前已中斷連線：設定可能未被接受。</translation>
    </message>
    <message>
        <source>The QK-4710 did not confirm the settings within %1 ms, so they may not have been taken.
%2</source>
        <translation>QK-4710 未在 %1 毫秒內確認設定，設定可能未被接受。
%2</translation>
    </message>
    <message>
        <source>Congratulation! The data has been write to QK-4710</source>
        <translation>設定已成功寫入 QK-4710</translation>
    </message>
    <message>
        <source>The result could not be recorded: %1.</source>
        <translation>結果無法記錄：%1。</translation>
    </message>
    <message>
        <source>Successful</source>
        <translation>成功</translation>
    </message>
    <message>
        <source>The port could not be reopened at &quot;%1&quot;</source>
        <translation>無法以「%1」重新開啟連接埠</translation>
    </message>
    <message>
        <source>The QK-4710 was disconnected before the port was reopened at &quot;%1&quot;.</source>
        <translation>以「%1」重新開啟連接埠之前，QK-4710 已中斷連線。</translation>
    </message>
    <message>
        <source>FILE SETTING</source>
        <translation>讀卡機參數設定</translation>
    </message>
    <message>
        <source>QK-4710 related setting: </source>
        <translation>QK-4710 相關設定：</translation>
    </message>
    <message>
        <source>Baud Value</source>
        <translation>鮑率</translation>
    </message>
    <message>
        <source>Delimiter</source>
        <translation>分隔字元</translation>
    </message>
    <message>
        <source>Form Character</source>
        <translation>起始位置</translation>
    </message>
    <message>
        <source>Number Of Charater</source>
        <translation>字元數</translation>
    </message>
    <message>
        <source>Prefix Character:</source>
        <translation>前置字元：</translation>
    </message>
    <message>
        <source>Postfix Character:</source>
        <translation>後置字元：</translation>
    </message>
    <message>
        <source>Onremove Character:</source>
        <translation>移開時送出字元：</translation>
    </message>
    <message>
        <source>Enable Keyboard Lock</source>
        <translation>啟用鍵盤鎖定</translation>
    </message>
    <message>
        <source>( When ibutton disconnected )</source>
        <translation>（iButton 移開時）</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>確定</translation>
    </message>
    <message>
        <source>Abort</source>
        <translation>取消</translation>
    </message>
    <message>
        <source> Write </source>
        <translation> 寫入 </translation>
    </message>
    <message>
        <source>Sorry, the character &quot;%1&quot; can not be sent to QK-4710. Use single-byte characters (codes 0 to 255).</source>
        <translation>抱歉，字元「%1」無法傳送到 QK-4710。請使用單位元組字元（代碼 0 到 255）。</translation>
    </message>
    <message>
        <source>Prompt</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Sorry, then number is out of range,it should be under 7.</source>
        <translation>抱歉，字元數超出範圍，最多 7 個。</translation>
    </message>
</context>
</TS>
