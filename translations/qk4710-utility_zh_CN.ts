<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>AppInfo</name>
    <message>
        <source>QK4710 Utility</source>
        <translation>QK4710 实用工具</translation>
    </message>
    <message>
        <source>QK4710 Utility V1.7 Released:2002/04</source>
        <translation>QK4710 实用工具 V1.7 发布：2002/04</translation>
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
        <translation>      找到设备<byte value="xd"/>
型号：QK4710<byte value="xd"/>
版本：1.3 发布：2002/1<byte value="xd"/>
设备端口：Com%1<byte value="xd"/>
设备波特率：%2,n,8,1</translation>
    </message>
    <message>
        <source>Doesn&apos;t find QK-4710 (Device)</source>
        <translation>未找到 QK-4710 设备</translation>
    </message>
    <message>
        <source>Search for QK-4710</source>
        <translation>搜索 QK-4710</translation>
    </message>
    <message>
        <source>Search QK-4710</source>
        <translation>搜索 QK-4710</translation>
    </message>
    <message>
        <source> Search for all COM ports</source>
        <translation> 搜索所有 COM 端口</translation>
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
        <translation>%1 正被其他程序占用</translation>
    </message>
    <message>
        <source>%1 is in use by process %2</source>
        <translation>%1 正被进程 %2 占用</translation>
    </message>
    <message>
        <source>%1 is in use by process %2 (%3)</source>
        <translation>%1 正被进程 %2（%3）占用</translation>
    </message>
</context>
<context>
    <name>FileCommands</name>
    <message>
        <source>setting file(*.set)</source>
        <translation>设置文件(*.set)</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>打开</translation>
    </message>
    <message>
        <source>Save as</source>
        <translation>另存为</translation>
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
        <translation>无法将设置保存到“%1”：%2。</translation>
    </message>
    <message>
        <source>
The program keeps running so that you can save them elsewhere.</source>
        <translation>
程序将继续运行，以便您将设置保存到别处。</translation>
    </message>
    <message>
        <source>
They are not saved yet; choose another place.</source>
        <translation>
设置尚未保存，请选择其他位置。</translation>
    </message>
    <message>
        <source>Save setting file</source>
        <translation>保存设置文件</translation>
    </message>
    <message>
        <source>Have you saved your setting?</source>
        <translation>退出前保存设置吗？
确定：保存；取消：不保存直接退出</translation>
    </message>
    <message>
        <source>&quot;%1&quot; cannot be opened as a setting file: %2.
Nothing was changed.</source>
        <translation>“%1”无法作为设置文件打开：%2。
未做任何更改。</translation>
    </message>
    <message>
        <source>Open setting file</source>
        <translation>打开设置文件</translation>
    </message>
    <message>
        <source>  Please create a file</source>
        <translation>  请先创建设置文件</translation>
    </message>
    <message>
        <source>   Please create a file</source>
        <translation>   请先创建设置文件</translation>
    </message>
</context>
<context>
    <name>FileReason</name>
    <message>
        <source>it is not a regular file</source>
        <translation>它不是普通文件</translation>
    </message>
    <message>
        <source>the file has other names (hard links) and cannot be read back, so it cannot be replaced safely</source>
        <translation>该文件还有其他名称（硬链接）且无法读回，因此无法安全替换</translation>
    </message>
    <message>
        <source>the folder is closed to you and the file cannot be read back, so it cannot be replaced safely</source>
        <translation>您无权写入该文件夹，且该文件无法读回，因此无法安全替换</translation>
    </message>
    <message>
        <source>%1, and the file could not be cut back to its old length</source>
        <translation>%1，且文件无法恢复到原来的长度</translation>
    </message>
    <message>
        <source>%1, and the old content could not be put back</source>
        <translation>%1，且原有内容无法恢复</translation>
    </message>
    <message>
        <source>it is a folder</source>
        <translation>这是一个文件夹</translation>
    </message>
    <message>
        <source>the disk is full</source>
        <translation>磁盘已满</translation>
    </message>
    <message>
        <source>you may not write there</source>
        <translation>您无权写入该位置</translation>
    </message>
    <message>
        <source>the disk is read-only</source>
        <translation>磁盘为只读</translation>
    </message>
    <message>
        <source>the folder does not exist</source>
        <translation>文件夹不存在</translation>
    </message>
    <message>
        <source>the disk reported an error</source>
        <translation>磁盘报告了错误</translation>
    </message>
    <message>
        <source>the codes are written in uppercase, the opening and fillers in lowercase</source>
        <translation>代码须为大写，开头和填充须为小写</translation>
    </message>
    <message>
        <source>the %1 count %2 is not one of 00 to 07</source>
        <translation>%1字符个数 %2 不在 00 到 07 之间</translation>
    </message>
    <message>
        <source>the %1 count %2 is above 07: a block holds at most 7 characters</source>
        <translation>%1字符个数 %2 大于 07：每组最多 7 个字符</translation>
    </message>
    <message>
        <source>the %1 character %2 at position %3, %4, is not a character code: %5</source>
        <translation>第 %3 位的第 %2 个%1字符 %4 不是字符代码：%5</translation>
    </message>
    <message>
        <source>the %1 character %2 at position %3, %4, is not a character code</source>
        <translation>第 %3 位的第 %2 个%1字符 %4 不是字符代码</translation>
    </message>
    <message>
        <source>the %1 count is %2, but the %1 slots hold %3 character (&quot;FF&quot; fillers: %4)</source>
        <translation>%1字符个数为 %2，但%1栏位中有 %3 个字符（&quot;FF&quot; 填充：%4）</translation>
    </message>
    <message>
        <source>the %1 count is %2, but the %1 slots hold %3 characters (&quot;FF&quot; fillers: %4)</source>
        <translation>%1字符个数为 %2，但%1栏位中有 %3 个字符（&quot;FF&quot; 填充：%4）</translation>
    </message>
    <message>
        <source>the %1 count is %2, but the %1 slots hold %3 character</source>
        <translation>%1字符个数为 %2，但%1栏位中有 %3 个字符</translation>
    </message>
    <message>
        <source>the %1 count is %2, but the %1 slots hold %3 characters</source>
        <translation>%1字符个数为 %2，但%1栏位中有 %3 个字符</translation>
    </message>
    <message>
        <source>it holds %1 character, a setting holds 101 or 102</source>
        <translation>它含有 %1 个字符，设置应为 101 或 102 个字符</translation>
    </message>
    <message>
        <source>it holds %1 characters, a setting holds 101 or 102</source>
        <translation>它含有 %1 个字符，设置应为 101 或 102 个字符</translation>
    </message>
    <message>
        <source>it begins with %1: %2</source>
        <translation>它以 %1 开头：%2</translation>
    </message>
    <message>
        <source>it does not begin with the QK-4710 command &quot;%1&quot;</source>
        <translation>它不是以 QK-4710 命令“%1”开头</translation>
    </message>
    <message>
        <source>the baud rate code %1 is not one of 00 to 09</source>
        <translation>波特率代码 %1 不在 00 到 09 之间</translation>
    </message>
    <message>
        <source>the delimiter code %1 is not one of 00 to 03</source>
        <translation>分隔符代码 %1 不在 00 到 03 之间</translation>
    </message>
    <message>
        <source>the form character code %1 is lowercase: %2</source>
        <translation>起始位置代码 %1 是小写：%2</translation>
    </message>
    <message>
        <source>the form character code %1 is not one of 00 to 0F</source>
        <translation>起始位置代码 %1 不在 00 到 0F 之间</translation>
    </message>
    <message>
        <source>the number of characters code %1 is lowercase: %2</source>
        <translation>字符个数代码 %1 是小写：%2</translation>
    </message>
    <message>
        <source>the number of characters code %1 is not one of 01 to 10</source>
        <translation>字符个数代码 %1 不在 01 到 10 之间</translation>
    </message>
    <message>
        <source>prefix</source>
        <translation>前缀</translation>
    </message>
    <message>
        <source>postfix</source>
        <translation>后缀</translation>
    </message>
    <message>
        <source>on-remove</source>
        <translation>移开时发送</translation>
    </message>
    <message>
        <source>it is a named pipe, not a file</source>
        <translation>这是命名管道，不是文件</translation>
    </message>
    <message>
        <source>it is a device, not a file</source>
        <translation>这是设备，不是文件</translation>
    </message>
    <message>
        <source>it is a socket, not a file</source>
        <translation>这是套接字，不是文件</translation>
    </message>
    <message>
        <source>it does not exist</source>
        <translation>它不存在</translation>
    </message>
    <message>
        <source>you may not read it</source>
        <translation>您无权读取它</translation>
    </message>
    <message>
        <source>it is larger than %1 bytes</source>
        <translation>它大于 %1 字节</translation>
    </message>
    <message>
        <source>it is a named pipe that no program reads from</source>
        <translation>这是没有程序读取的命名管道</translation>
    </message>
</context>
<context>
    <name>Frmmsg1</name>
    <message>
        <source>Search for QK-4710</source>
        <translation>搜索 QK-4710</translation>
    </message>
    <message>
        <source>Please wait,opening port</source>
        <translation>请稍候，正在打开端口</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>MSComm</name>
    <message>
        <source>Operation not valid while the port is opened</source>
        <translation>端口打开时不能进行此操作</translation>
    </message>
    <message>
        <source>Invalid port number</source>
        <translation>端口号无效</translation>
    </message>
    <message>
        <source>Invalid property value: &apos;%1&apos; is not a line setting such as 9600,n,8,1</source>
        <translation>属性值无效：“%1”不是 9600,n,8,1 这样的线路设置</translation>
    </message>
    <message>
        <source>Could not set comm state (%1): %2</source>
        <translation>无法设置通信状态（%1）：%2</translation>
    </message>
    <message>
        <source>Port already open</source>
        <translation>端口已打开</translation>
    </message>
    <message>
        <source>Invalid property value</source>
        <translation>属性值无效</translation>
    </message>
    <message>
        <source>Invalid port number: COM%1 has no serial device on this machine</source>
        <translation>端口号无效：本机的 COM%1 没有串口设备</translation>
    </message>
    <message>
        <source>Invalid port number: %1 does not exist</source>
        <translation>端口号无效：%1 不存在</translation>
    </message>
    <message>
        <source>Port already open: </source>
        <translation>端口已打开：</translation>
    </message>
    <message>
        <source>The serial device %1 was disconnected</source>
        <translation>串口设备 %1 已断开</translation>
    </message>
    <message>
        <source>Operation valid only when the port is open</source>
        <translation>此操作仅在端口打开时有效</translation>
    </message>
    <message>
        <source>Error writing to %1: %2</source>
        <translation>写入 %1 出错：%2</translation>
    </message>
    <message>
        <source>Error writing to %1: the device is gone</source>
        <translation>写入 %1 出错：设备已不存在</translation>
    </message>
    <message>
        <source>Error writing to %1: the device accepts no data</source>
        <translation>写入 %1 出错：设备不接收数据</translation>
    </message>
    <message>
        <source>Error reading %1: the device is gone</source>
        <translation>读取 %1 出错：设备已不存在</translation>
    </message>
    <message>
        <source>The serial device %1 is gone (%2); the port was closed.</source>
        <translation>串口设备 %1 已不存在（%2），端口已关闭。</translation>
    </message>
</context>
<context>
    <name>Prompts</name>
    <message>
        <source>The name &quot;%1&quot; cannot be used as typed: the dialog gave &quot;%2&quot;.
Nothing was saved; choose another name.</source>
        <translation>无法按输入的样子使用名称“%1”：对话框给出的是“%2”。
未保存任何内容，请另选名称。</translation>
    </message>
</context>
<context>
    <name>QAbstractFileIconProvider</name>
    <message>
        <source>Folder</source>
        <comment>All other platforms</comment>
        <translation>文件夹</translation>
    </message>
    <message>
        <source>Drive</source>
        <translation>驱动器</translation>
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
您想要替换它吗？</translation>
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
        <translation>搜索已停止</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>端口</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>设备</translation>
    </message>
    <message>
        <source>Reader</source>
        <translation>读卡器</translation>
    </message>
    <message>
        <source>Result</source>
        <translation>结果</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>时间</translation>
    </message>
</context>
<context>
    <name>ReceiveTextBox</name>
    <message>
        <source>Older text was dropped: the display keeps at least the last 1,000,000 characters.</source>
        <translation>较早的文本已丢弃：显示区至少保留最后 1,000,000 个字符。</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>清除</translation>
    </message>
    <message>
        <source>Save As...</source>
        <translation>另存为...</translation>
    </message>
</context>
<context>
    <name>Reconnect</name>
    <message>
        <source>%1
Link lost at %2.</source>
        <translation>%1
连接于 %2 断开。</translation>
    </message>
    <message>
        <source>%1
Link lost at %2; the port reopens when %3 is back.</source>
        <translation>%1
连接于 %2 断开；%3 恢复后端口将重新打开。</translation>
    </message>
    <message>
        <source>Link lost at %1, back at %2: %3, %4.</source>
        <translation>连接于 %1 断开，%2 恢复：%3，%4。</translation>
    </message>
    <message>
        <source>Link lost at %1; a device is back at %2 (%3, %4), but no QK-4710 answered there.</source>
        <translation>连接于 %1 断开；%2 有设备接回（%3，%4），但该处没有 QK-4710 应答。</translation>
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
        <translation>状态(&amp;T):</translation>
    </message>
    <message>
        <source>Export CSV…</source>
        <translation>导出 CSV…</translation>
    </message>
    <message>
        <source>Batch</source>
        <translation>批次</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>状态</translation>
    </message>
    <message>
        <source>Export CSV</source>
        <translation>导出 CSV</translation>
    </message>
    <message>
        <source>Record</source>
        <translation>记录</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>时间</translation>
    </message>
    <message>
        <source>Station</source>
        <translation>工作站</translation>
    </message>
    <message>
        <source>Operator</source>
        <translation>操作员</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>端口</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>设备</translation>
    </message>
    <message>
        <source>Result</source>
        <translation>结果</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>消息</translation>
    </message>
    <message>
        <source>File</source>
        <translation>文件</translation>
    </message>
    <message>
        <source>All results</source>
        <translation>所有结果</translation>
    </message>
    <message>
        <source>The record cannot be read: %1</source>
        <translation>无法读取记录：%1</translation>
    </message>
    <message>
        <source>CSV file(*.csv)</source>
        <translation>CSV 文件(*.csv)</translation>
    </message>
    <message>
        <source>The CSV file cannot be written: %1</source>
        <translation>无法写入 CSV 文件：%1</translation>
    </message>
</context>
<context>
    <name>StationChart</name>
    <message>
        <source>Readers per 10 minutes</source>
        <translation>每 10 分钟的读卡器</translation>
    </message>
    <message>
        <source>Last 8 hours: %1 configured, %2 failed</source>
        <translation>最近 8 小时：已配置 %1，失败 %2</translation>
    </message>
    <message>
        <source>-8 h</source>
        <translation>-8 小时</translation>
    </message>
    <message>
        <source>now</source>
        <translation>现在</translation>
    </message>
</context>
<context>
    <name>StationController</name>
    <message>
        <source>Choose a setting file first.</source>
        <translation>请先选择设置文件。</translation>
    </message>
    <message>
        <source>searching at %1 baud</source>
        <translation>正在以 %1 波特率搜索</translation>
    </message>
    <message>
        <source>waiting for the acknowledgement</source>
        <translation>正在等待确认</translation>
    </message>
    <message>
        <source>confirming at %1 baud</source>
        <translation>正在以 %1 波特率确认</translation>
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
        <translation>记录</translation>
    </message>
    <message>
        <source>Setting file:</source>
        <translation>设置文件：</translation>
    </message>
    <message>
        <source>Open…</source>
        <translation>打开…</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>打开</translation>
    </message>
    <message>
        <source>Open a setting file (Ctrl+O)</source>
        <translation>打开设置文件 (Ctrl+O)</translation>
    </message>
    <message>
        <source>Setting file</source>
        <translation>设置文件</translation>
    </message>
    <message>
        <source>none chosen</source>
        <translation>未选择</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>Ports:</source>
        <translation>端口：</translation>
    </message>
    <message>
        <source>%1: a built-in serial port, never used by the station</source>
        <translation>%1：内置串口，工作站从不使用</translation>
    </message>
    <message>
        <source>USB and ACM adapters</source>
        <translation>USB 和 ACM 适配器</translation>
    </message>
    <message>
        <source>Every USB or ACM serial adapter plugged in</source>
        <translation>插入的每个 USB 或 ACM 串口适配器</translation>
    </message>
    <message>
        <source>Also %1 ports: %2</source>
        <translation>另外 %1 个端口：%2</translation>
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
        <translation>操作员(&amp;P):</translation>
    </message>
    <message>
        <source>Operator</source>
        <translation>操作员</translation>
    </message>
    <message>
        <source>&amp;Readers</source>
        <translation>读卡器(&amp;R)</translation>
    </message>
    <message>
        <source>Readers</source>
        <translation>读卡器</translation>
    </message>
    <message>
        <source>Counters</source>
        <translation>计数</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>开始</translation>
    </message>
    <message>
        <source>Stop configuring readers (F5)</source>
        <translation>停止配置读卡器 (F5)</translation>
    </message>
    <message>
        <source>Configure every reader plugged in (F5)</source>
        <translation>配置插入的每个读卡器 (F5)</translation>
    </message>
    <message>
        <source>%1 was not opened</source>
        <translation>未打开 %1</translation>
    </message>
    <message>
        <source>Open setting file</source>
        <translation>打开设置文件</translation>
    </message>
    <message>
        <source>Readers are being configured. Stop and quit?</source>
        <translation>正在配置读卡器。停止并退出吗？</translation>
    </message>
    <message>
        <source>Configured: %1   Failed: %2   Per hour: %3</source>
        <translation>已配置：%1   失败：%2   每小时：%3</translation>
    </message>
    <message>
        <source>The record cannot be read: %1</source>
        <translation>无法读取记录：%1</translation>
    </message>
</context>
<context>
    <name>StatusBar</name>
    <message>
        <source>QK-4710 ON:Wait</source>
        <translation>QK-4710 连接：等待</translation>
    </message>
    <message>
        <source>QK-4710 ON:Auto searching......</source>
        <translation>QK-4710 连接：自动搜索中......</translation>
    </message>
    <message>
        <source>QK-4710 ON:Opening.......</source>
        <translation>QK-4710 连接：正在打开.......</translation>
    </message>
    <message>
        <source>QK-4710 ON:No Open</source>
        <translation>QK-4710 连接：未打开</translation>
    </message>
    <message>
        <source>QK-4710 ON:No open</source>
        <translation>QK-4710 连接：未打开</translation>
    </message>
    <message>
        <source>QK-4710 ON:Device lost</source>
        <translation>QK-4710 连接：设备已断开</translation>
    </message>
    <message>
        <source>QK-4710 ON:</source>
        <translation>QK-4710 连接：</translation>
    </message>
    <message>
        <source>QK-4710 FW:v1.3</source>
        <translation>QK-4710 固件：v1.3</translation>
    </message>
    <message>
        <source>QK-4710 Not Found!</source>
        <translation>未找到 QK-4710！</translation>
    </message>
    <message>
        <source>Doesn&apos;t find QK-4710(Device)</source>
        <translation>未找到 QK-4710 设备</translation>
    </message>
</context>
<context>
    <name>TestViews</name>
    <message>
        <source>The buff have fullㄐ</source>
        <translation>接收缓冲区已满</translation>
    </message>
    <message>
        <source>Save As</source>
        <translation>另存为</translation>
    </message>
    <message>
        <source>Text files (*.txt);;All files (*)</source>
        <translation>文本文件 (*.txt);;所有文件 (*)</translation>
    </message>
    <message>
        <source>The received text could not be saved to %1: %2.
It is still in the window; choose another file.</source>
        <translation>无法将收到的文本保存到 %1：%2。
文本仍在窗口中，请另选文件。</translation>
    </message>
    <message>
        <source>RS232 Mode Test</source>
        <translation>RS232 模式测试</translation>
    </message>
    <message>
        <source>Keyboard Mode Test</source>
        <translation>键盘模式测试</translation>
    </message>
    <message>
        <source>&amp;Ascii dispaly</source>
        <translation>ASCII 显示(&amp;A)</translation>
    </message>
    <message>
        <source>&amp;Hex dispaly</source>
        <translation>十六进制显示(&amp;H)</translation>
    </message>
    <message>
        <source>&amp;Exit</source>
        <translation>关闭(&amp;E)</translation>
    </message>
</context>
<context>
    <name>form2</name>
    <message>
        <source>&quot;%1&quot; is not a serial port of this machine.
Type com1, com2, com3 or com4, or the name of a serial device such as %2.</source>
        <translation>“%1”不是本机的串口。
请输入 com1、com2、com3 或 com4，或串口设备的名称，例如 %2。</translation>
    </message>
    <message>
        <source>COM%1 means no serial device on this machine.</source>
        <translation>本机的 COM%1 没有串口设备。</translation>
    </message>
    <message>
        <source>COM%1 means %2, which does not exist.</source>
        <translation>COM%1 指的是 %2，该设备不存在。</translation>
    </message>
    <message>
        <source> Connect the reader, or name its device: start the program with %1=/dev/ttyUSB0 (the reader&apos;s device), or type the device into the port box.</source>
        <translation>请连接读卡器，或指定它的设备：以 %1=/dev/ttyUSB0（读卡器的设备）启动程序，或在串口框中输入设备名称。</translation>
    </message>
    <message>
        <source>      Found Device<byte value="xd"/>
Model Name:%1<byte value="xd"/>
Ver:%2<byte value="xd"/>
Device ON:%3<byte value="xd"/>
Device Baud Rate:%4</source>
        <translation>      找到设备<byte value="xd"/>
型号：%1<byte value="xd"/>
版本：%2<byte value="xd"/>
设备端口：%3<byte value="xd"/>
设备波特率：%4</translation>
    </message>
    <message>
        <source>User Setting</source>
        <translation>手动选择串口</translation>
    </message>
    <message>
        <source>Please select com port and baud rate :</source>
        <translation>请选择串口和波特率：</translation>
    </message>
    <message>
        <source>Port:</source>
        <translation>串口：</translation>
    </message>
    <message>
        <source>Baud:</source>
        <translation>波特率：</translation>
    </message>
    <message>
        <source>Form Comport select your want used port</source>
        <translation>从 COM 端口中选择要使用的端口</translation>
    </message>
    <message>
        <source>From ComboBox select you want used baud rate</source>
        <translation>从列表中选择要使用的波特率</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>QK-4710 not on the current com port or baud</source>
        <translation>当前串口或波特率上没有 QK-4710</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>1.3 Released:2002/1</source>
        <translation>1.3 发布：2002/1</translation>
    </message>
</context>
<context>
    <name>frmMain</name>
    <message>
        <source>File(&amp;F)</source>
        <translation>文件(&amp;F)</translation>
    </message>
    <message>
        <source>New(&amp;N)</source>
        <translation>新建(&amp;N)</translation>
    </message>
    <message>
        <source>Open(&amp;O)...</source>
        <translation>打开(&amp;O)...</translation>
    </message>
    <message>
        <source>Save(&amp;S)</source>
        <translation>保存(&amp;S)</translation>
    </message>
    <message>
        <source>Save as(&amp;A)</source>
        <translation>另存为(&amp;A)</translation>
    </message>
    <message>
        <source>Search Device(&amp;S&amp;D)</source>
        <translation>搜索设备(&amp;S&amp;D)</translation>
    </message>
    <message>
        <source>Exit(&amp;E)</source>
        <translation>退出(&amp;E)</translation>
    </message>
    <message>
        <source>Setting(&amp;S)</source>
        <translation>设置(&amp;S)</translation>
    </message>
    <message>
        <source>Test(&amp;Device info)</source>
        <translation>测试(&amp;D)</translation>
    </message>
    <message>
        <source>RS232(&amp;R)</source>
        <translation>RS232(&amp;R)</translation>
    </message>
    <message>
        <source>Keyboard(&amp;K)</source>
        <translation>键盘(&amp;K)</translation>
    </message>
</context>
<context>
    <name>frmmsg</name>
    <message>
        <source>Search QK-4710</source>
        <translation>搜索 QK-4710</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>frmsetting</name>
    <message>
        <source>Write</source>
        <translation>写入</translation>
    </message>
    <message>
        <source>Check the connection and search for the QK-4710 again.</source>
        <translation>请检查连接，然后重新搜索 QK-4710。</translation>
    </message>
    <message>
        <source>%1
Connect it again: the port reopens by itself when it is back.</source>
        <translation>%1
请重新连接：设备恢复后端口会自动重新打开。</translation>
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
        <translation>是否搜索 QK-4710 并将数据写入设备？</translation>
    </message>
    <message>
        <source>QK4710 No Open</source>
        <translation>QK4710 未打开</translation>
    </message>
    <message>
        <source>The settings could not be sent to the QK-4710</source>
        <translation>无法将设置发送到 QK-4710</translation>
    </message>
    <message>
        <source>The QK-4710 was disconnected while the settings were sent: they may not have been taken.</source>
        <translation>发送设置时 QK-4710 已断开：设置可能未被接受。</translation>
    </message>
    <message>
        <source>The QK-4710&apos;s answer to the settings could not be read</source>
        <translation>无法读取 QK-4710 对设置的应答</translation>
    </message>
    <message>
        <source>The QK-4710 was disconnected before it confirmed the settings: they may not have been taken.</source>
        <translation>QK-4710 在确认设置之前已断开：设置可能未被接受。</translation>
    </message>
    <message>
        <source>The QK-4710 did not confirm the settings within %1 ms, so they may not have been taken.
%2</source>
        <translation>QK-4710 未在 %1 毫秒内确认设置，设置可能未被接受。
%2</translation>
    </message>
    <message>
        <source>Congratulation! The data has been write to QK-4710</source>
        <translation>设置已成功写入 QK-4710</translation>
    </message>
    <message>
        <source>The result could not be recorded: %1.</source>
        <translation>结果无法记录：%1。</translation>
    </message>
    <message>
        <source>Successful</source>
        <translation>成功</translation>
    </message>
    <message>
        <source>The port could not be reopened at &quot;%1&quot;</source>
        <translation>无法以“%1”重新打开端口</translation>
    </message>
    <message>
        <source>The QK-4710 was disconnected before the port was reopened at &quot;%1&quot;.</source>
        <translation>以“%1”重新打开端口之前，QK-4710 已断开。</translation>
    </message>
    <message>
        <source>FILE SETTING</source>
        <translation>读卡器参数设置</translation>
    </message>
    <message>
        <source>QK-4710 related setting: </source>
        <translation>QK-4710 相关设置：</translation>
    </message>
    <message>
        <source>Baud Value</source>
        <translation>波特率</translation>
    </message>
    <message>
        <source>Delimiter</source>
        <translation>分隔符</translation>
    </message>
    <message>
        <source>Form Character</source>
        <translation>起始位置</translation>
    </message>
    <message>
        <source>Number Of Charater</source>
        <translation>字符个数</translation>
    </message>
    <message>
        <source>Prefix Character:</source>
        <translation>前缀字符：</translation>
    </message>
    <message>
        <source>Postfix Character:</source>
        <translation>后缀字符：</translation>
    </message>
    <message>
        <source>Onremove Character:</source>
        <translation>移开时发送字符：</translation>
    </message>
    <message>
        <source>Enable Keyboard Lock</source>
        <translation>启用键盘锁定</translation>
    </message>
    <message>
        <source>( When ibutton disconnected )</source>
        <translation>（iButton 移开时）</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Abort</source>
        <translation>取消</translation>
    </message>
    <message>
        <source> Write </source>
        <translation> 写入 </translation>
    </message>
    <message>
        <source>Sorry, the character &quot;%1&quot; can not be sent to QK-4710. Use single-byte characters (codes 0 to 255).</source>
        <translation>抱歉，字符“%1”无法发送到 QK-4710。请使用单字节字符（代码 0 到 255）。</translation>
    </message>
    <message>
        <source>Prompt</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Sorry, then number is out of range,it should be under 7.</source>
        <translation>抱歉，字符数超出范围，最多 7 个。</translation>
    </message>
</context>
</TS>
