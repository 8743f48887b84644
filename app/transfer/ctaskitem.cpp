#include "ctaskitem.h"

CSendFileItem CTaskItem::copy() const
{
    CSendFileItem item;
    item.guid = guid;
    item.peer = peer;
    item.isReceive = isReceive;
    item.fileName = fileName;
    item.fileDesc = fileDesc;
    item.fileSize = fileSize;
    item.url = url;
    item.filePath = filePath;
    item.status = status;
    item.result = result;
    item.sendType = sendType;
    item.created = created;
    item.modified = modified;
    item.transfering = receiving;
    item.bytesDone = received;
    item.bytesTotal = fileSize;
    return item;
}

void CTaskItem::describe(const QString &peerName, const QString &name, const QString &desc, int size,
                         const QString &address)
{
    peer = peerName;
    fileName = name;
    fileDesc = desc;
    fileSize = size;
    url = address;
    described = true;
}
