// Addrbeacon
