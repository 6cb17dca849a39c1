namespace zq::kitchenprint {}
