// Asset tools: new, validate, schema. Filled in below.
int main() { return 0; }
