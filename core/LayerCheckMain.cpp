// An empty program linking one core library whole, so that any call it makes into a
// library above it is an undefined reference.
int main() { return 0; }
