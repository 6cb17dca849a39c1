namespace zq::printing {}
