namespace zq::widgets {}
